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
#include "operations/node_set.h"

namespace kestrel {

// The ends counted by one thread at a time: for each distinct end its count
// and where it was first found. Ends on the nodes of the input, as most are,
// are counted by the node's number, in a table of their own that stays in
// the thread's cache; any others by their key, in a hash table.
class EndCounts {
 public:
  // Where an end lies among all the ends: the first entry of the staging
  // that cut it (below 2^24) and its place among that staging's ends
  // (below 2^20: a staging holds fewer positions).
  static std::uint64_t order(std::uint32_t begin, std::uint32_t end) { return (std::uint64_t{begin} << 20) | end; }

  // `nodes` numbers the ends it holds, below `numbers`; without it every end
  // goes to the hash table, which starts with room for `room` of them. The
  // set may still be being made: it is first asked when ends are counted.
  explicit EndCounts(const NodeSet* nodes = nullptr, std::size_t numbers = 0, std::size_t room = 1024);
  // Adds `count` ends (at least 1) with exactPositionKey `key`, the first of
  // them at `order`. They are queued and counted a batch at a time, the
  // slots of a batch fetched from memory together instead of one after the
  // other.
  void add(std::uint64_t key, std::uint64_t order, std::uint32_t count = 1) {
    queuedKeys_[queued_] = key;
    queuedCounts_[queued_++] = (order << 16) | std::min<std::uint64_t>(count, kSaturated);
    if (queued_ == kBatch) addQueued();
  }
  // Counts the ends queued: before the counts are read or joined.
  void addQueued();
  // More distinct ends than a node file counts, or more ends at one: the
  // counting stopped, and the builder must say what happens.
  bool overflowed() const { return overflowed_; }

 private:
  friend class PieceEnds;
  // A count and the order of the first end in one word: the count in the
  // low 16 bits, where kSaturated stands for more than a node file counts;
  // 0 for no end.
  using OrderAndCount = std::uint64_t;
  struct Slot {
    std::uint64_t key;
    OrderAndCount orderAndCount;
  };
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};  // a NaN pair: no end has it
  static constexpr std::uint64_t kSaturated = 0xFFFF;
  static constexpr int kBatch = 32;
  // The sum of two counts of one end, noting an overflow.
  OrderAndCount joined(OrderAndCount held, OrderAndCount more) {
    std::uint64_t total = std::min<std::uint64_t>((held & kSaturated) + (more & kSaturated), kSaturated);
    if (total > std::uint64_t(kMaxNodes)) overflowed_ = true;
    std::uint64_t first = held == 0 ? more >> 16 : std::min(held >> 16, more >> 16);
    return (first << 16) | total;
  }
  void addKnown(std::uint32_t number, OrderAndCount more);
  void addOther(std::uint64_t key, OrderAndCount more);
  void grow();
  void noteDistinct();

  const NodeSet* nodes_;
  std::vector<OrderAndCount> known_;  // by node number
  std::vector<Slot> others_;          // the hash table
  std::size_t othersUsed_ = 0;
  std::size_t distinct_ = 0;
  bool overflowed_ = false;
  std::uint64_t queuedKeys_[kBatch];
  OrderAndCount queuedCounts_[kBatch];
  int queued_ = 0;
};

// The ends of every piece of one fragmenting, in counts that stagings take
// and give back.
class PieceEnds {
 public:
  // Counts made from now on number the ends on `nodes` (the nodes of the
  // input, on which its line work usually ends; fewer than `numbers`),
  // which must outlive them and be made before any end is counted.
  void expect(const NodeSet& nodes, std::size_t numbers) {
    nodes_ = &nodes;
    numbers_ = numbers;
  }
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
  std::optional<std::vector<NodeRecord>> tableOfAll() const;

  std::mutex lock_;
  const NodeSet* nodes_ = nullptr;
  std::size_t numbers_ = 0;
  std::vector<std::unique_ptr<EndCounts>> all_;
  std::vector<EndCounts*> free_;
  std::size_t taken_ = 0;  // counts taken and not given back
  bool spoiled_ = false;
  // The table putTogether made, while no count was taken since.
  bool tabled_ = false;
  std::optional<std::vector<NodeRecord>> table_;
};

}  // namespace kestrel
