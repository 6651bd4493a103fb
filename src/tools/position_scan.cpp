/*
 * Reads the coordinate records named by a sorted list of claims, each record once, and gathers the
 * extent of the positions and the odd values of each entry. scanPositions clips every claim to the
 * records still unread and hands the runs it holds to a PositionScanner. The scanner writes
 * straight into the result, but keeps the odd values of the current entry in tallies, so finish()
 * has to run before the result is returned.
 */
#include "tools/position_scan.h"

#include <algorithm>
#include <bit>

#include "database/coordinate_file_format.h"
#include "database/data_base.h"
#include "tools/held_runs.h"
#include "tools/mbf_fields.h"

namespace kestrel::tools {

namespace {

constexpr std::uint64_t kRecordsBetweenAdvances = 65536;

class PositionScanner {
 public:
  explicit PositionScanner(PositionScan& result) : result_(result) {}

  void scan(const std::uint8_t* records, std::uint32_t n, std::uint32_t count, float entry) {
    widenExtent(records, count);
    // Tests the run as count * 2 adjacent fields, so the loop over single records runs only where
    // something is odd. The extent is widened before this return, since ordinary records count
    // towards it too.
    if (!anyMbfOddity(records, std::size_t(count) * 2, kMbfSquareOverflowExponent)) return;
    for (std::uint32_t i = 0; i < count; ++i) {
      unsigned huge = 0, zero = 0, square = 0;
      for (int field = 0; field < 2; ++field) {
        MbfOddity oddity = mbfOddity(records + i * kCoordinateRecordSize + 4 * field);
        huge += oddity == MbfOddity::kHugeExponent;
        zero += oddity == MbfOddity::kReadsAsZero;
        square += oddity == MbfOddity::kSquareOverflows;
      }
      if (huge) note(huge_, entry, n + i, huge);
      if (zero) note(zero_, entry, n + i, zero);
      if (square) note(square_, entry, n + i, square);
    }
  }

  void finish() {
    flush(huge_);
    flush(zero_);
    flush(square_);
  }

 private:
  // The odd values of the entry being scanned, of one kind.
  struct OddValues {
    FindingKind kind;
    float entry = 0;
    std::uint64_t count = 0;
    std::uint32_t firstRecord = 0;
  };

  void widenExtent(const std::uint8_t* records, std::uint32_t count) {
    Extent& extent = result_.extent;
    // Starts from the first record, so that whatever an empty extent holds never enters the
    // minimum. This needs a count of at least 1.
    if (extent.empty) extent.add(decodePosition(records));
    float minX = extent.minX, maxX = extent.maxX, minY = extent.minY, maxY = extent.maxY;
    for (std::uint32_t i = 0; i < count; ++i) {
      Position p = decodePosition(records + i * kCoordinateRecordSize);
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
    extent = {false, minX, minY, maxX, maxY};
  }

  void note(OddValues& odd, float entry, std::uint32_t record, unsigned values) {
    // A tally lasts while the entry stays the same, even over several runs: one huge value in
    // record 10 and two in record 12 of entry 7 make one finding, with count 3 and first record
    // 10.
    if (odd.entry != entry) {
      flush(odd);
      odd.entry = entry;
      odd.firstRecord = record;
    }
    odd.count += values;
  }

  void flush(OddValues& odd) {
    if (odd.count > 0) result_.findings.push_back({odd.kind, odd.entry, double(odd.count), double(odd.firstRecord)});
    odd.count = 0;
    odd.entry = 0;
  }

  PositionScan& result_;
  OddValues huge_{FindingKind::kPositionHugeExponent};
  OddValues zero_{FindingKind::kPositionReadsAsZero};
  OddValues square_{FindingKind::kPositionSquareOverflows};
};

}  // namespace

PositionScan scanPositions(ReadOnlyDataBase& dataBase, std::span<const ClaimedRecords> claims, std::uint32_t taken,
                           std::uint32_t end, const std::function<void(std::uint64_t)>& advance) {
  PositionScan result;
  PositionScanner scanner(result);
  taken = std::max(taken, static_cast<std::uint32_t>(kLastHeadRecord));
  std::uint64_t sinceAdvance = 0;
  for (const ClaimedRecords& claim : claims) {
    // With taken at 20, a claim of 10 to 30 is read from 21, and one of 15 to 18 is skipped and
    // leaves taken as it was.
    std::uint32_t first = std::max(claim.first, taken + 1);
    std::uint32_t last = std::min(claim.last, end);
    if (first > last) continue;
    forEachHeldRun(dataBase.coordinates(), first, last,
                   [&](const std::uint8_t* records, std::uint32_t n, std::uint32_t count) {
                     scanner.scan(records, n, count, claim.entry);
                   });
    taken = last;
    sinceAdvance += std::uint64_t(last - first) + 1;
    if (sinceAdvance >= kRecordsBetweenAdvances) {
      advance(sinceAdvance);
      sinceAdvance = 0;
    }
  }
  advance(sinceAdvance);
  scanner.finish();
  return result;
}

}  // namespace kestrel::tools
