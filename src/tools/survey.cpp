#include "tools/survey.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>

#include "database/coordinate_file_format.h"
#include "database/index_file_format.h"
#include "database/record_routines.h"
#include "tools/held_runs.h"
#include "tools/mbf_fields.h"
#include "tools/node_file_check.h"
#include "tools/record_numbers.h"

namespace kestrel::tools {

void Extent::add(Position p) {
  if (empty) {
    minX = maxX = p.x;
    minY = maxY = p.y;
    empty = false;
    return;
  }
  minX = std::min(minX, p.x);
  maxX = std::max(maxX, p.x);
  minY = std::min(minY, p.y);
  maxY = std::max(maxY, p.y);
}

namespace {

// The coordinate records an entry claims, for the test of overlaps and the
// scan of the positions.
struct ClaimedRecords {
  std::uint32_t first;
  std::uint32_t last;
  float entry;
};

// The masks of odd fields among `count` singles, bit i for single i.
struct OddFields {
  unsigned huge = 0;
  unsigned zero = 0;
};
OddFields oddFields(const std::uint8_t* fields, int count) {
  OddFields odd;
  for (int i = 0; i < count; ++i) {
    MbfOddity oddity = mbfOddity(fields + 4 * i);
    if (oddity == MbfOddity::kHugeExponent) odd.huge |= 1u << i;
    if (oddity == MbfOddity::kReadsAsZero) odd.zero |= 1u << i;
  }
  return odd;
}

void addOddFields(std::vector<Finding>& findings, const OddFields& odd, FindingKind huge, FindingKind zero,
                  double subject) {
  if (odd.huge) findings.push_back({huge, subject, double(odd.huge)});
  if (odd.zero) findings.push_back({zero, subject, double(odd.zero)});
}

class SurveyPass {
 public:
  SurveyPass(ReadOnlyDataBase& dataBase, Progress& progress, Survey& survey)
      : db_(dataBase), progress_(progress), survey_(survey), findings_(survey.findings) {
    recordsHeld_ = db_.coordinates().recordsHeld();
  }

  void run() {
    readHead();
    readEntries();
    checkLastUsedRecord();
    // A data base the program wrote claims its records in entry order: sorted already.
    auto order = [](const ClaimedRecords& x, const ClaimedRecords& y) {
      return x.first != y.first ? x.first < y.first : x.last != y.last ? x.last < y.last : x.entry < y.entry;
    };
    if (!std::is_sorted(claims_.begin(), claims_.end(), order)) std::sort(claims_.begin(), claims_.end(), order);
    checkOverlaps();
    scanPositions();
    survey_.nodes = checkNodeFile(db_, lastEntry_, builderBlocker_, findings_);
    takeCommonCodes();
    sortForReport(findings_);
  }

 private:
  void readHead();
  void readEntries();
  void readEntry(float k);
  void claimRecords(float k, const EntryRecord& entry, std::int16_t count);
  void checkLastUsedRecord();
  void checkOverlaps();
  void scanPositions();
  void scanRun(const std::uint8_t* records, std::uint32_t n, std::uint32_t count, float entry);
  void takeCommonCodes();

  ReadOnlyDataBase& db_;
  Progress& progress_;
  Survey& survey_;
  std::vector<Finding>& findings_;
  std::uint64_t recordsHeld_ = 0;
  float lastEntry_ = 0;             // the last entry the index file holds, up to entryCount
  float builderBlocker_ = 0;        // the first line-work entry the node builder cannot read, if any
  std::uint32_t lastClaimed_ = 0;   // the last coordinate record an entry claims
  float lastClaimant_ = 0;
  std::vector<ClaimedRecords> claims_;
  std::unordered_map<std::uint32_t, std::uint64_t> codes_;  // by the bits of the code
  // Odd position values of the entry being scanned.
  struct OddPositions {
    FindingKind kind;
    float entry = 0;
    std::uint64_t count = 0;
    std::uint32_t firstRecord = 0;
  };
  OddPositions huge_{FindingKind::kPositionHugeExponent};
  OddPositions zero_{FindingKind::kPositionReadsAsZero};
  void noteOddPositions(OddPositions& tally, float entry, std::uint32_t record, int values);
  void flushOddPositions(OddPositions& tally);
};

void SurveyPass::readHead() {
  DataBaseFiles files = db_.files();
  survey_.head = readHeader(files);
  survey_.indexBytes = db_.indexBytes();
  survey_.coordinateBytes = db_.coordinateBytes();
  const IndexHeader& header = survey_.head.header;

  files.index.get(1);
  addOddFields(findings_, oddFields(files.index.buffer().data(), 3), FindingKind::kHeaderHugeExponent,
               FindingKind::kHeaderReadsAsZero, 0);
  for (int corner = 1; corner <= kCornerCount; ++corner) {
    float record = kFirstCornerRecord + float(corner - 1);
    if (record > float(recordsHeld_)) break;
    files.coordinates.get(record);
    addOddFields(findings_, oddFields(files.coordinates.buffer().data(), 2), FindingKind::kCornerHugeExponent,
                 FindingKind::kCornerReadsAsZero, corner);
  }

  std::uint64_t indexRecords = files.index.recordsHeld();
  double entriesHeld = indexRecords > 1 ? double(indexRecords - 1) : 0;
  if (header.entryCount < 0 || header.entryCount != std::floor(header.entryCount)) {
    findings_.push_back({FindingKind::kEntryCountNotWhole, 0, header.entryCount});
  } else if (double(header.entryCount) > entriesHeld) {
    findings_.push_back({FindingKind::kEntryCountPastEnd, 0, header.entryCount, entriesHeld});
  }
  if (double(header.lastUsedRecord) > double(recordsHeld_)) {
    findings_.push_back({FindingKind::kLastUsedPastEnd, 0, header.lastUsedRecord, double(recordsHeld_)});
  }
  if (header.lastUsedRecord < kLastHeadRecord) {
    findings_.push_back({FindingKind::kLastUsedBelowHead, 0, header.lastUsedRecord});
  }
  lastEntry_ = lastHeldEntry(files, header.entryCount);
}

void SurveyPass::readEntries() {
  forEachUpTo(lastEntry_, [this](float k) {
    readEntry(k);
    progress_.update("entries", k, lastEntry_);
  });
}

void SurveyPass::readEntry(float k) {
  DataBaseFiles files = db_.files();
  EntryRecord entry = kestrel::readEntry(files, k);
  addOddFields(findings_, oddFields(files.index.buffer().data(), 5), FindingKind::kEntryHugeExponent,
               FindingKind::kEntryReadsAsZero, k);

  CodeClass kind = codeClass(entry.code);
  ClassTally& tally = survey_.classes[static_cast<std::size_t>(kind)];
  ++tally.entries;
  ++codes_[std::bit_cast<std::uint32_t>(entry.code + 0.0f)];
  if (kind == CodeClass::kNone) findings_.push_back({FindingKind::kCodeOfNoClass, k, entry.code});
  if (isLineWork(entry.code) && builderBlocker_ == 0 &&
      (!recordNumberIfValid(entry.firstRecord) || !recordNumberIfValid(entry.lastRecord))) {
    builderBlocker_ = k;
  }

  std::optional<std::int16_t> count = positionCountIfHeld(entry);
  if (count && *count >= 0) tally.positions += std::uint64_t(*count);
  if (entry.firstRecord <= 0) {
    findings_.push_back({FindingKind::kPassedOver, k, entry.firstRecord});
    return;
  }
  if (!count) {
    FindingKind fault = entry.lastRecord < entry.firstRecord ? FindingKind::kCountBelowZero : FindingKind::kCountTooLarge;
    findings_.push_back({fault, k, entry.firstRecord, entry.lastRecord});
    return;
  }
  if (*count < 0) {
    findings_.push_back({FindingKind::kCountBelowZero, k, entry.firstRecord, entry.lastRecord});
    return;
  }
  if (*count > 0) claimRecords(k, entry, *count);
}

void SurveyPass::claimRecords(float k, const EntryRecord& entry, std::int16_t count) {
  std::optional<std::uint32_t> first = recordNumberIfValid(entry.firstRecord);
  if (!first) {
    findings_.push_back({FindingKind::kPastEnd, k, entry.firstRecord, entry.lastRecord, double(recordsHeld_)});
    return;
  }
  RecordSpan span{*first, std::uint32_t(count)};
  auto last = static_cast<std::uint32_t>(span.last());
  if (last > recordsHeld_) {
    findings_.push_back({FindingKind::kPastEnd, k, double(span.first), double(last), double(recordsHeld_)});
  }
  if (span.first <= kLastHeadRecord) {
    findings_.push_back({FindingKind::kOverlapsHead, k, double(span.first), double(last)});
  }
  if (last > lastClaimed_) {
    lastClaimed_ = last;
    lastClaimant_ = k;
  }
  claims_.push_back({span.first, last, k});
}

void SurveyPass::checkLastUsedRecord() {
  float lastUsed = survey_.head.header.lastUsedRecord;
  if (lastClaimed_ > 0 && double(lastUsed) < double(lastClaimed_)) {
    findings_.push_back({FindingKind::kLastUsedBelowEntry, lastClaimant_, lastUsed, double(lastClaimed_)});
  }
}

// Sorted by first record, an entry overlaps an earlier one exactly when it
// starts at or before the furthest last record of those before it.
void SurveyPass::checkOverlaps() {
  const ClaimedRecords* furthest = nullptr;
  for (const ClaimedRecords& claim : claims_) {
    if (furthest && claim.first <= furthest->last) {
      findings_.push_back(
          {FindingKind::kOverlapsEntry, claim.entry, double(claim.first), double(claim.last), furthest->entry});
    }
    if (!furthest || claim.last > furthest->last) furthest = &claim;
  }
}

// Each record from 6 on that some entry claims, once, for the first entry
// in record order that claims it.
void SurveyPass::scanPositions() {
  std::uint32_t end = std::uint32_t(std::min<std::uint64_t>(recordsHeld_, kLastSingleRecord));
  std::uint32_t scanned = kLastHeadRecord;  // records up to here are done
  double total = 0;
  for (const ClaimedRecords& claim : claims_) total += claim.last - claim.first + 1.0;
  double done = 0;
  for (const ClaimedRecords& claim : claims_) {
    std::uint32_t first = std::max(claim.first, scanned + 1);
    std::uint32_t last = std::min(claim.last, end);
    done += claim.last - claim.first + 1.0;
    if (first > last) continue;
    forEachHeldRun(db_.coordinates(), first, last, [&](const std::uint8_t* records, std::uint32_t n, std::uint32_t count) {
      scanRun(records, n, count, claim.entry);
    });
    scanned = last;
    progress_.update("positions", done, total);
  }
  flushOddPositions(huge_);
  flushOddPositions(zero_);
}

void SurveyPass::scanRun(const std::uint8_t* records, std::uint32_t n, std::uint32_t count, float entry) {
  Extent& extent = survey_.extent;
  for (std::uint32_t i = 0; i < count; ++i) extent.add(decodePosition(records + i * kCoordinateRecordSize));
  if (!anyMbfOddity(records, std::size_t(count) * 2)) return;
  for (std::uint32_t i = 0; i < count; ++i) {
    OddFields odd = oddFields(records + i * kCoordinateRecordSize, 2);
    if (odd.huge) noteOddPositions(huge_, entry, n + i, std::popcount(odd.huge));
    if (odd.zero) noteOddPositions(zero_, entry, n + i, std::popcount(odd.zero));
  }
}

void SurveyPass::noteOddPositions(OddPositions& tally, float entry, std::uint32_t record, int values) {
  if (tally.entry != entry) {
    flushOddPositions(tally);
    tally.entry = entry;
    tally.firstRecord = record;
  }
  tally.count += std::uint64_t(values);
}

void SurveyPass::flushOddPositions(OddPositions& tally) {
  if (tally.count > 0) findings_.push_back({tally.kind, tally.entry, double(tally.count), double(tally.firstRecord)});
  tally.count = 0;
  tally.entry = 0;
}

void SurveyPass::takeCommonCodes() {
  std::vector<CodeTally>& common = survey_.commonCodes;
  for (const auto& [bits, entries] : codes_) common.push_back({std::bit_cast<float>(bits), entries});
  auto order = [](const CodeTally& x, const CodeTally& y) {
    return x.entries != y.entries ? x.entries > y.entries : x.code < y.code;
  };
  std::size_t kept = std::min(common.size(), kCommonCodes);
  std::partial_sort(common.begin(), common.begin() + std::ptrdiff_t(kept), common.end(), order);
  common.resize(kept);
}

}  // namespace

Survey surveyDataBase(ReadOnlyDataBase& dataBase, Progress& progress) {
  Survey survey;
  SurveyPass(dataBase, progress, survey).run();
  progress.clear();
  return survey;
}

}  // namespace kestrel::tools
