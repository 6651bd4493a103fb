/*
 * Walks each claim's coordinate records in runs of raw bytes, growing one extent and tallying odd
 * values by entry. An entry's runs arrive one after another, so a single set of tallies serves all
 * claims. They become findings when another entry's odd value arrives, and finish writes out what
 * the last such entry left.
 */
#include "survey/position_scan.h"

#include <algorithm>
#include <bit>

#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "survey/held_runs.h"

namespace kestrel::survey {

namespace {

constexpr std::uint64_t kRecordsBetweenAdvances = 65536;

class PositionScanner {
 public:
  explicit PositionScanner(PositionScan& result) : result_(result) {}

  void scan(const std::uint8_t* records, std::uint32_t n, std::uint32_t count, float entry) {
    result_.extent.add(Extent::ofRecords(records, count));
    // Two singles a record: one test of the whole run spares the walk below when nothing in it is
    // odd.
    if (!anyMbfOddity(records, std::size_t(count) * 2, kMbfSquareOverflowExponent)) return;
    for (std::uint32_t i = 0; i < count; ++i) {
      unsigned huge = 0, zero = 0, square = 0;
      for (int field = 0; field < 2; ++field) {
        MbfOddity oddity = mbfOddity(records + i * kCoordinateRecordSize + 4 * field);
        huge += oddity == MbfOddity::kHugeExponent;
        zero += oddity == MbfOddity::kReadsAsZero;
        square += oddity == MbfOddity::kSquareOverflows;
      }
      if (huge | zero | square) note(entry, n + i, huge, zero, square);
    }
  }

  void finish() { flush(); }

 private:
  // The odd values of the entry being scanned, of one kind.
  struct OddValues {
    FindingKind kind;
    std::uint64_t count = 0;
    std::uint32_t firstRecord = 0;
    void add(std::uint32_t record, unsigned values) {
      if (values == 0) return;
      // Records of a claim come in ascending order, so the first to add is the lowest: two values
      // at record 40 and one at 57 give count 3, firstRecord 40.
      if (count == 0) firstRecord = record;
      count += values;
    }
  };

  // The entry's findings go out, in the order of the kinds, once the scan
  // reaches another entry: the same order however the claims are shared out.
  void note(float entry, std::uint32_t record, unsigned huge, unsigned zero, unsigned square) {
    // An entry may span several runs, so its tallies stay open until the number changes; the first
    // flush finds zero counts and writes nothing.
    if (entry != entry_) flush();
    entry_ = entry;
    huge_.add(record, huge);
    zero_.add(record, zero);
    square_.add(record, square);
  }

  void flush() {
    for (OddValues* odd : {&huge_, &zero_, &square_}) {
      if (odd->count > 0) {
        result_.findings.push_back({odd->kind, 0, entry_, double(odd->count), double(odd->firstRecord)});
      }
      // Clearing the count is enough: the next add then sets firstRecord anew.
      odd->count = 0;
    }
  }

  PositionScan& result_;
  float entry_ = 0;
  OddValues huge_{FindingKind::kPositionHugeExponent};
  OddValues zero_{FindingKind::kPositionReadsAsZero};
  OddValues square_{FindingKind::kPositionSquareOverflows};
};

}  // namespace

PositionScan scanPositions(DataBase& dataBase, std::span<const RecordClaim> claims,
                           const std::function<void(std::uint64_t)>& advance) {
  PositionScan result;
  PositionScanner scanner(result);
  RandomFile& coordinates = dataBase.files().coordinates;
  std::uint64_t sinceAdvance = 0;
  for (const RecordClaim& claim : claims) {
    if (claim.first == 0) continue;
    forEachHeldRun(coordinates, claim.first, claim.last,
                   [&](const std::uint8_t* records, std::uint32_t n, std::uint32_t count) {
                     scanner.scan(records, n, count, float(claim.entry));
                   });
    // Both ends are inclusive: records 4 to 9 count as 6. A claim is added whole, so advance can
    // be told more than the threshold.
    sinceAdvance += std::uint64_t(claim.last - claim.first) + 1;
    if (sinceAdvance >= kRecordsBetweenAdvances) {
      advance(sinceAdvance);
      sinceAdvance = 0;
    }
  }
  // The remainder below the threshold, which may be 0.
  advance(sinceAdvance);
  scanner.finish();
  return result;
}

}  // namespace kestrel::survey
