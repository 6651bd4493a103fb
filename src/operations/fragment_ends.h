// The ends of the pieces fragmenting writes, counted on the threads that
// stage the pieces, while the output is still being written: the node table
// of the output then needs no reading back of the ends it has just written.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "database/node_file.h"
#include "database/node_file_format.h"

namespace kestrel {

// The ends counted by one thread at a time: for each distinct end its count
// and where it was first found.
class EndCounts {
 public:
  // Where an end lies among all the ends: the first entry of the staging
  // that cut it (below 2^24) and its place among that staging's ends
  // (below 2^20: a staging holds fewer positions).
  static std::uint64_t order(std::uint32_t begin, std::uint32_t end) { return (std::uint64_t{begin} << 20) | end; }

  explicit EndCounts(std::size_t room = 1024);
  // Adds `count` ends with exactPositionKey `key`, the first of them at
  // `order`. They are queued and counted a batch at a time, the slots of a
  // batch fetched from memory together instead of one after the other.
  void add(std::uint64_t key, std::uint64_t order, std::uint32_t count = 1) {
    queued_[queuedCount_++] = {key, (order << 16) | std::min<std::uint64_t>(count, kSaturated)};
    if (queuedCount_ == kBatch) addQueued();
  }
  // Counts the ends queued: before the counts are read or joined.
  void addQueued();
  // More distinct ends than a node file counts, or more ends at one: the
  // counting stopped, and the builder must say what happens.
  bool overflowed() const { return overflowed_; }

 private:
  friend class PieceEnds;
  // A count and the order of the first end in one word: the count in the
  // low 16 bits, where kSaturated stands for more than a node file counts.
  struct Slot {
    std::uint64_t key;
    std::uint64_t orderAndCount;
  };
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};  // a NaN pair: no end has it
  static constexpr std::uint64_t kSaturated = 0xFFFF;
  static constexpr std::size_t kBatch = 32;
  // Adds a batch of ends, as many add() of each in turn.
  void addBatch(const Slot* ends, std::size_t count);
  void addOne(std::uint64_t key, std::uint64_t orderAndCount, std::size_t slot);
  void grow();
  // As many slots as `slots` (a power of two, no fewer than it has), the
  // ends held placed anew.
  void growTo(std::size_t slots);
  // Adds the ends of `other`, of as many slots, whose slot would be one
  // from `first` up to `last` - 1.
  void addHomedIn(const EndCounts& other, std::size_t first, std::size_t last);

  Slot queued_[kBatch];
  std::size_t queuedCount_ = 0;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  bool overflowed_ = false;
};

// The ends of every piece of one fragmenting, in counts that stagings take
// and give back.
class PieceEnds {
 public:
  // Counts taken from now on start with room for `ends` distinct ends (as
  // many as the nodes of the input, whose line work usually ends on them),
  // so that they seldom grow.
  void expect(std::size_t ends) { room_ = std::min<std::size_t>(ends, kMaxNodes); }
  // Makes counts to be taken later, for a thread that makes them while
  // there is time: their fresh memory then costs the stagings nothing.
  void makeCounts();
  // Counts that no other thread holds until give() takes them back.
  EndCounts& take();
  void give(EndCounts& counts);
  // Entries went to the record routines: the counts no longer cover the
  // output, whenever the table was made.
  void spoil();

  // Makes the table the counts give, for a thread with time on its hands
  // once the stagings on the workers are over; nothing while counts are
  // taken and not given back. Counts taken afterwards are counted on, and
  // table() makes the table anew.
  void putTogether();
  // The node table the node builder makes of the output, from the ends
  // counted: the ends in the order first found, with their counts. None
  // where the counts do not cover the output or where the builder ends the
  // run with Overflow. Call it once, when no counts are taken any more.
  std::optional<std::vector<NodeRecord>> table();

 private:
  // With lock_ held.
  std::optional<std::vector<NodeRecord>> tableOfAll();

  std::mutex lock_;
  std::vector<std::unique_ptr<EndCounts>> all_;
  std::vector<EndCounts*> free_;
  std::size_t room_ = 0;
  std::size_t taken_ = 0;  // counts taken and not given back
  bool spoiled_ = false;
  // The table putTogether made, while no count was taken since.
  bool tabled_ = false;
  std::optional<std::vector<NodeRecord>> table_;
};

}  // namespace kestrel
