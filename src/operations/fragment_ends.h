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
  // Adds `count` ends with exactPositionKey `key`, the first of them at `order`.
  void add(std::uint64_t key, std::uint64_t order, std::uint32_t count = 1);
  // More distinct ends than a node file counts, or more ends at one: the
  // counting stopped, and the builder must say what happens.
  bool overflowed() const { return overflowed_; }
  // Adds the ends counted in `other`.
  void addAll(const EndCounts& other);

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
  void grow();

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
  // Counts that no other thread holds until give() takes them back.
  EndCounts& take();
  void give(EndCounts& counts);
  // Entries went to the record routines: the counts no longer cover the output.
  void spoil() { spoiled_ = true; }

  // The node table the node builder makes of the output, from the ends
  // counted: the ends in the order first found, with their counts. None
  // where the counts do not cover the output or where the builder ends the
  // run with Overflow. Puts the counts together in place: call it once.
  std::optional<std::vector<NodeRecord>> table();

 private:
  std::mutex lock_;
  std::vector<std::unique_ptr<EndCounts>> all_;
  std::vector<EndCounts*> free_;
  std::size_t room_ = 0;
  bool spoiled_ = false;
};

}  // namespace kestrel
