#include "operations/fragment_pieces.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "database/code_class.h"
#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/data_base.h"
#include "database/entry_copier.h"
#include "database/index_file_format.h"
#include "files/random_file.h"
#include "files/windowed_reads.h"

namespace kestrel {

namespace {

// positionCountIfHeld, with its common case, a whole count within 16 bits,
// worked out in line: it is asked once for every entry.
std::optional<std::int16_t> heldPositionCount(float firstRecord, float lastRecord) {
  float count = (lastRecord - firstRecord) + 1.0f;
  if (count >= -32768.0f && count <= 32767.0f && float(std::int16_t(count)) == count) return std::int16_t(count);
  return positionCountIfHeld({firstRecord, lastRecord});
}

// The positions of a run, written straight into the run's bytes: these grow
// in large steps, so that no piece pays for growing them, and are cut back
// to the bytes written when the staging ends, however it ends.
class StagedPositions {
 public:
  explicit StagedPositions(std::vector<std::uint8_t>& bytes) : bytes_(bytes), used_(bytes.size()) {}
  StagedPositions(const StagedPositions&) = delete;
  StagedPositions& operator=(const StagedPositions&) = delete;
  ~StagedPositions() { bytes_.resize(used_); }

  std::size_t size() const { return used_; }
  // Where the next `length` bytes go; wrote() says how many went there.
  std::uint8_t* room(std::size_t length) {
    if (bytes_.size() - used_ < length) bytes_.resize(used_ + std::max(length, kGrowth));
    return bytes_.data() + used_;
  }
  void wrote(std::size_t length) { used_ += length; }

 private:
  static constexpr std::size_t kGrowth = 64 * 1024;
  std::vector<std::uint8_t>& bytes_;
  std::size_t used_;
};

// The pieces of an entry of `count` positions (at least 1), read at `bytes`,
// added to the run at `to`: the positions from the start of a piece up to
// the next interior position on a node make a piece, and that position opens
// the next. The last position closes the last piece whether it is a node or
// not, so it is not looked up. Gives the bytes written, at most twice the
// entry's own. The ends of each piece go to `ends`, numbered on from
// `endsSoFar` among those of the staging that begins at entry `begin`: a cut
// is the last end of one piece and the first of the next, two ends at once.
std::size_t addPieces(const std::uint8_t* bytes, int count, const NodeSet& nodes, StagedPiece piece,
                      std::uint8_t* to, std::vector<StagedPiece>& pieces, EndCounts* ends, std::uint32_t begin,
                      std::uint32_t& endsSoFar) {
  auto addEnd = [&](int at, std::uint32_t endsThere) {
    if (ends) {
      ends->add(NodeSet::recordKey(bytes + std::size_t(at) * kCoordinateRecordSize), EndCounts::order(begin, endsSoFar),
                endsThere);
    }
    endsSoFar += endsThere;
  };
  std::size_t written = 0;
  int start = 0;
  auto closePiece = [&](int last, std::uint32_t endsThere) {
    piece.count = static_cast<std::int16_t>(last - start + 1);
    std::size_t length = std::size_t(piece.count) * kCoordinateRecordSize;
    copyMbfSingles(bytes + std::size_t(start) * kCoordinateRecordSize, to + written, std::size_t(piece.count) * 2);
    written += length;
    pieces.push_back(piece);
    addEnd(last, endsThere);
    start = last;
  };
  addEnd(0, 1);
  for (int from = 1; from < count - 1; from += 64) {
    int n = std::min(64, count - 1 - from);
    for (std::uint64_t cuts = nodes.nodesAmong(bytes + std::size_t(from) * kCoordinateRecordSize, n); cuts != 0;
         cuts &= cuts - 1) {
      closePiece(from + std::countr_zero(cuts), 2);
    }
  }
  closePiece(count - 1, 1);
  return written;
}

}  // namespace

void stageFragmentPieces(const BlockFileReads& entryFile, const BlockFileReads& positionFile, const NodeSet& nodes,
                         std::uint32_t begin, std::uint32_t end, StagedRun& run, EndCounts* ends) {
  // The index records of a run in one read, its positions in a few.
  WindowedReads entries(entryFile, run.entryWindow, kEntryWindow);
  WindowedReads positions(positionFile, run.positionWindow, kPositionWindow);
  // A staging holds at most kStagedRunLimit bytes of positions and one
  // entry more, every piece at least one position: two ends a piece number
  // below 2^20.
  static_assert(2 * (kStagedRunLimit + 2 * 32767 * kCoordinateRecordSize) / kCoordinateRecordSize < (1u << 20));
  std::uint32_t endsSoFar = 0;
  StagedPositions staged(run.positions);
  run.end = begin;
  for (std::uint32_t k = begin; k < end; ++k) {
    if (staged.size() > kStagedRunLimit) {
      run.full = true;
      return;
    }
    const std::uint8_t* record = entries.at(std::uint64_t(k) * kIndexRecordSize, kIndexRecordSize);
    if (!record) return;
    float firstRecord = decodeMbfSingle(record + kFirstRecordOffset);
    if (firstRecord > 0 && isLineWork(decodeMbfSingle(record + kCodeOffset))) {
      std::optional<std::int16_t> held = heldPositionCount(firstRecord, decodeMbfSingle(record + kLastRecordOffset));
      if (!held) return;
      std::int16_t count = *held;
      if (count >= 1) {
        if (!consecutiveRecords(firstRecord, count)) return;
        std::size_t length = std::size_t(count) * kCoordinateRecordSize;
        std::uint64_t offset = RandomFile::offsetOfRecord(static_cast<std::uint32_t>(firstRecord), kCoordinateRecordSize);
        const std::uint8_t* bytes = positions.at(offset, length);
        if (!bytes) return;
        StagedPiece piece;
        piece.lineWork = true;
        copyMbfSingles<3>(record + kCodeOffset, piece.codeAndValues);
        std::uint8_t* to = staged.room(2 * length);
        staged.wrote(addPieces(bytes, count, nodes, piece, to, run.pieces, ends, begin, endsSoFar));
        run.positionRead.note(bytes + length - kCoordinateRecordSize);
      }
    }
    run.entryRead.note(record);
    run.end = k + 1;
  }
}

}  // namespace kestrel
