// Line ends of entries of a data base, counted as the node builder enters
// them, with what reading them record by record would do to the blocks of
// the two files: for a share of the entries of a data base read back, or for
// all entries of one being written, from the positions in hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "database/coordinate_file_format.h"
#include "database/data_base.h"
#include "database/index_file_format.h"
#include "database/node_file_format.h"
#include "database/ordered_counts.h"
#include "files/random_file.h"

namespace kestrel {

struct NodeEnds {
  // The ends in the order first found.
  OrderedCounts counts;
  // False where only reading the records one by one can say what happens:
  // a record number that is no whole number below 2^24, more nodes than a
  // node file counts, an end whose position is not in hand.
  bool complete = true;
  // For ends in hand: whether they are the runs' own (StagedRun::enterEnds),
  // put together as the runs are written; where not, the writer records only
  // the blocks reached, and the ends are counted elsewhere.
  bool endsFromRuns = true;
  // The blocks that reading the records reaches, in order: a block of the
  // index file, or of the coordinate file, reached again right after itself
  // moves nothing and is left out.
  struct Touch {
    bool coordinates;
    std::uint64_t offset;
    std::uint32_t length;
  };
  std::vector<Touch> touches;
  float lastCoordinateRecord = 0;  // of the last line-work entry, 0 for none
  std::uint64_t entries = 0;       // for ends in hand: of entries 1 to this

  // Reading index record k + 1.
  void readEntry(std::uint64_t k) { noteTouch(false, k * kIndexRecordSize, kIndexRecordSize, lastIndexBlock_); }
  // Reading coordinate record n (a whole number from 1 up) as a line end.
  void readEnd(float n) {
    std::uint64_t offset = RandomFile::offsetOfRecord(static_cast<std::uint32_t>(n), kCoordinateRecordSize);
    noteTouch(true, offset, kCoordinateRecordSize, lastCoordinateBlock_);
  }
  void enter(Position end) { ++counts.countOf(exactPositionKey(end), end); }
  bool beyondNodeFile() const { return counts.size() > static_cast<std::size_t>(kMaxNodes); }
  // Adds ends found after these, in their order; beyond what a node file
  // counts, not complete.
  void join(const OrderedCounts& later) {
    std::vector<std::uint64_t> keys = later.keys();
    std::vector<std::int32_t> ends = later.counts();
    for (std::size_t i = 0; i < keys.size() && complete; ++i) {
      std::int32_t& count = counts.countOf(keys[i], later.positions()[i]);
      count += ends[i];
      if (count > kMaxNodes || beyondNodeFile()) complete = false;
    }
  }

 private:
  static constexpr std::uint64_t kBlock = 64 * 1024;
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};

  void noteTouch(bool coordinates, std::uint64_t offset, std::uint32_t length, std::uint64_t& last) {
    if (offset / kBlock == last && (offset + length - 1) / kBlock == last) return;
    addTouch(coordinates, offset, length, last);
  }
  [[gnu::noinline]] void addTouch(bool coordinates, std::uint64_t offset, std::uint32_t length, std::uint64_t& last) {
    touches.push_back({coordinates, offset, length});
    last = (offset + length - 1) / kBlock;
  }

  std::uint64_t lastIndexBlock_ = kNone;
  std::uint64_t lastCoordinateBlock_ = kNone;
};

}  // namespace kestrel
