#include "survey/survey.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/held_records.h"
#include "database/index_file_format.h"
#include "database/node_file.h"
#include "database/node_file_format.h"
#include "database/parallel_work.h"
#include "database/record_routines.h"
#include "survey/position_scan.h"

namespace kestrel::survey {

namespace {

// Below this many entries the work is done in one piece: threads and the
// extra opens of the files would cost more than they save. Past four, the
// reads of the two files go no faster.
constexpr float kEntriesForThreads = 65536;
constexpr int kMostThreads = 4;

unsigned threadsFor(unsigned asked, float entries) {
  if (asked > 0) return asked;
  if (entries < kEntriesForThreads) return 1;
  return static_cast<unsigned>(threadsAtMost(kMostThreads));
}

// Runs the tasks, each on a thread of its own when there are several, while
// the calling thread shows the progress that `done` counts; raises the first
// error a task raised once all have ended.
void runTasks(std::vector<std::function<void()>>& tasks, WorkProgress& progress, const char* stage,
              const std::atomic<std::uint64_t>& done, double total) {
  if (tasks.size() == 1) return tasks[0]();
  runInParallelWatched(
      static_cast<int>(tasks.size()), [&](int task) { tasks[static_cast<std::size_t>(task)](); },
      [&] { progress.update(stage, double(done.load()), total); }, std::chrono::milliseconds(50));
}

// The odd fields of a record; values whose squares overflow are found only
// where `square` names their kind: in coordinates.
void addOddFields(std::vector<Finding>& findings, const std::uint8_t* fields, int count, FindingKind huge,
                  FindingKind zero, double subject, std::optional<FindingKind> square = std::nullopt) {
  unsigned hugeMask = 0, zeroMask = 0, squareMask = 0;
  for (int i = 0; i < count; ++i) {
    MbfOddity oddity = mbfOddity(fields + 4 * i);
    if (oddity == MbfOddity::kHugeExponent) hugeMask |= 1u << i;
    if (oddity == MbfOddity::kReadsAsZero) zeroMask |= 1u << i;
    if (oddity == MbfOddity::kSquareOverflows) squareMask |= 1u << i;
  }
  if (hugeMask) findings.push_back({huge, 0, subject, double(hugeMask)});
  if (zeroMask) findings.push_back({zero, 0, subject, double(zeroMask)});
  if (squareMask && square) findings.push_back({*square, 0, subject, double(squareMask)});
}

// Bytes a file holds past `end`, the end of the data base's records in it.
void addBytesPastEnd(std::vector<Finding>& findings, FindingKind kind, std::uint64_t bytes, double end) {
  if (double(bytes) > end) findings.push_back({kind, 0, 0, double(bytes) - end, double(bytes)});
}

class SurveyPass {
 public:
  SurveyPass(DataBase& dataBase, WorkProgress& progress, unsigned threads, Survey& survey)
      : db_(dataBase), progress_(progress), threads_(threads), survey_(survey), findings_(survey.findings) {}

  void run() {
    readHead();
    threads_ = threadsFor(threads_, lastEntry_);
    NodeTableOutcome built;
    // The node builder, on files of its own, beside the rest of the survey.
    runInParallel(threads_ > 1 ? 2 : 1, [&](int part) {
      if (part == 1) {
        std::unique_ptr<DataBase> own = reopened();
        built = tryBuildNodeTable(own->files(), builderEntries_);
        return;
      }
      readEntries();
      settleOverlaps();
      checkLastUsedRecord();
      readPositions();
      if (threads_ <= 1) built = tryBuildNodeTable(db_.files(), builderEntries_);
    });
    survey_.nodes = checkNodeFile(db_, built, entries_.builderBlocker, findings_);
    checkBytesPastEnd();
    survey_.classes = entries_.classes;
    survey_.commonCodes = entries_.codes.mostCommon(kCommonCodes);
    survey_.damagedEntries = entries_.damaged;
    sortForReport(findings_);
  }

 private:
  void readHead();
  void readEntries();
  void settleOverlaps();
  void markOverlaps(const std::vector<Overlap>& overlaps);
  void checkLastUsedRecord();
  void readPositions();
  void checkBytesPastEnd();
  // The progress line belongs to the calling thread: a task run there shows
  // it itself; tasks on threads of their own leave it to runTasks.
  void showFromCaller(const char* stage, double done, double total) {
    if (std::this_thread::get_id() == caller_) progress_.update(stage, done, total);
  }
  // A data base of its own for a task on another thread.
  std::unique_ptr<DataBase> reopened() const {
    return std::make_unique<DataBase>(db_.paths(), FileAccess::kReadOnly);
  }

  DataBase& db_;
  WorkProgress& progress_;
  unsigned threads_;
  Survey& survey_;
  std::vector<Finding>& findings_;
  float lastEntry_ = 0;       // the last entry the index file holds whole, up to entryCount
  float builderEntries_ = 0;  // the entries the menu's node builder reads: a last one cut short too
  EntryRangeSurvey entries_;  // the counts and findings of all entries; claims in claimParts_
  std::vector<std::vector<RecordClaim>> claimParts_;
  std::vector<ClaimsInOrder> orders_;
  std::vector<Overlap> overlaps_;
  std::thread::id caller_ = std::this_thread::get_id();
};

void SurveyPass::readHead() {
  DataBaseFiles files = db_.files();
  survey_.head = readHeader(files);
  survey_.index = RecordsOnDisk::of(db_.indexBytes(), kIndexRecordSize);
  survey_.coordinates = RecordsOnDisk::of(db_.coordinateBytes(), kCoordinateRecordSize);
  if (survey_.index.cutBytes > 0) findings_.push_back({FindingKind::kIndexCutRecord});
  if (survey_.coordinates.cutBytes > 0) findings_.push_back({FindingKind::kCoordinateCutRecord});
  const IndexHeader& header = survey_.head.header;

  files.index.get(1);
  addOddFields(findings_, files.index.buffer().data(), 3, FindingKind::kHeaderHugeExponent,
               FindingKind::kHeaderReadsAsZero, 0);
  std::uint64_t recordsHeld = files.coordinates.recordsHeld();
  for (int corner = 1; corner <= kCornerCount && std::uint64_t(corner) + 1 <= recordsHeld; ++corner) {
    files.coordinates.get(kFirstCornerRecord + float(corner - 1));
    addOddFields(findings_, files.coordinates.buffer().data(), 2, FindingKind::kCornerHugeExponent,
                 FindingKind::kCornerReadsAsZero, corner, FindingKind::kCornerSquareOverflows);
  }

  if (EntryCountFault fault = entryCountFault(header.entryCount, survey_.index); fault != EntryCountFault::kNone) {
    findings_.push_back({FindingKind::kEntryCount, std::uint8_t(fault), 0, header.entryCount});
  }
  double whole = double(survey_.coordinates.whole);
  if (double(header.lastUsedRecord) > whole) {
    findings_.push_back({FindingKind::kLastUsedPastEnd, 0, 0, header.lastUsedRecord, whole});
  }
  if (header.lastUsedRecord < kLastHeadRecord) {
    findings_.push_back({FindingKind::kLastUsedBelowHead, 0, 0, header.lastUsedRecord});
  }
  lastEntry_ = lastEntryOnDisk(header.entryCount, survey_.index);
  builderEntries_ = lastHeldEntry(files, header.entryCount);
}

// Ranges of entries side by side.
void SurveyPass::readEntries() {
  double count = entriesUpTo(lastEntry_);
  unsigned parts = count >= threads_ ? threads_ : 1;
  std::vector<EntryRangeSurvey> results(parts);
  std::atomic<std::uint64_t> done{0};
  std::vector<std::function<void()>> tasks;
  for (unsigned part = 0; part < parts && count > 0; ++part) {
    auto first = float(std::floor(count * part / parts) + 1);
    auto last = float(std::floor(count * (part + 1) / parts));
    tasks.push_back([this, part, first, last, parts, count, &results, &done] {
      auto advance = [&](std::uint64_t more) {
        done += more;
        showFromCaller("entries", double(done.load()), count);
      };
      std::unique_ptr<DataBase> own = parts == 1 ? nullptr : reopened();
      results[part] = surveyEntries(own ? *own : db_, survey_.coordinates, first, last, advance);
    });
  }
  runTasks(tasks, progress_, "entries", done, count);
  for (EntryRangeSurvey& result : results) {
    for (std::size_t i = 0; i < result.classes.size(); ++i) {
      entries_.classes[i].entries += result.classes[i].entries;
      entries_.classes[i].positions += result.classes[i].positions;
    }
    entries_.codes.add(result.codes);
    findings_.insert(findings_.end(), result.findings.begin(), result.findings.end());
    entries_.damaged += result.damaged;
    if (entries_.builderBlocker == 0) entries_.builderBlocker = result.builderBlocker;
    if (result.lastClaimed > entries_.lastClaimed) {
      entries_.lastClaimed = result.lastClaimed;
      entries_.lastClaimant = result.lastClaimant;
    }
    overlaps_.insert(overlaps_.end(), result.overlaps.begin(), result.overlaps.end());
    orders_.push_back(result.inOrder);
    claimParts_.push_back(std::move(result.claims));
  }
}

// The overlaps the parts found as their claims came in, where those are the
// rule's, else the rule gone through on all the claims.
void SurveyPass::settleOverlaps() {
  if (!settledInParts(orders_)) {
    std::vector<RecordClaim> all;
    for (const std::vector<RecordClaim>& part : claimParts_) all.insert(all.end(), part.begin(), part.end());
    overlaps_ = overlapsOf(all);
  }
  if (!overlaps_.empty()) markOverlaps(overlaps_);
}

// Each entry at fault is reported, its positions taken from its class and
// its claim passed over in the reading of positions.
void SurveyPass::markOverlaps(const std::vector<Overlap>& overlaps) {
  DataBaseFiles files = db_.files();
  auto next = overlaps.begin();
  entries_.lastClaimed = 0;
  entries_.lastClaimant = 0;
  for (std::vector<RecordClaim>& part : claimParts_) {
    for (RecordClaim& claim : part) {
      if (next != overlaps.end() && next->entry == claim.entry) {
        findings_.push_back({FindingKind::kEntryRecords, std::uint8_t(EntryFault::kOverlapsEntry), double(claim.entry),
                             double(claim.first), double(claim.last), double(next->other)});
        CodeClass kind = codeClass(readEntry(files, float(claim.entry)).code);
        entries_.classes[static_cast<std::size_t>(kind)].positions -= std::uint64_t(claim.last - claim.first) + 1;
        ++entries_.damaged;
        claim.first = 0;
        ++next;
        continue;
      }
      if (claim.last > entries_.lastClaimed) {
        entries_.lastClaimed = claim.last;
        entries_.lastClaimant = claim.entry;
      }
    }
  }
}

void SurveyPass::checkLastUsedRecord() {
  float lastUsed = survey_.head.header.lastUsedRecord;
  if (entries_.lastClaimed > 0 && double(lastUsed) < double(entries_.lastClaimed)) {
    findings_.push_back({FindingKind::kLastUsedBelowEntry, 0, double(entries_.lastClaimant), lastUsed,
                         double(entries_.lastClaimed)});
  }
}

// The parts' claims side by side: no two share a record.
void SurveyPass::readPositions() {
  std::vector<PositionScan> results(claimParts_.size());
  std::atomic<std::uint64_t> done{0};
  double total = 0;
  for (const ClassTally& tally : entries_.classes) total += double(tally.positions);
  std::vector<std::function<void()>> tasks;
  for (std::size_t part = 0; part < claimParts_.size(); ++part) {
    tasks.push_back([this, part, total, &results, &done] {
      auto advance = [&](std::uint64_t more) {
        done += more;
        showFromCaller("positions", double(done.load()), total);
      };
      std::unique_ptr<DataBase> own = claimParts_.size() == 1 ? nullptr : reopened();
      results[part] = scanPositions(own ? *own : db_, claimParts_[part], advance);
    });
  }
  if (!tasks.empty()) runTasks(tasks, progress_, "positions", done, total);
  for (PositionScan& result : results) {
    survey_.extent.add(result.extent);
    findings_.insert(findings_.end(), result.findings.begin(), result.findings.end());
  }
}

// Readers never look past the records the header, the entries and the node
// count name, so bytes there (an older, longer data base's, say) are not
// part of the data base.
void SurveyPass::checkBytesPastEnd() {
  const IndexHeader& header = survey_.head.header;
  if (header.entryCount >= 0 && header.entryCount == std::floor(header.entryCount)) {
    addBytesPastEnd(findings_, FindingKind::kIndexBytesPastEnd, survey_.index.bytes(),
                    (double(header.entryCount) + 1) * kIndexRecordSize);
  }
  double lastRecord = std::max({double(kLastHeadRecord), std::ceil(double(header.lastUsedRecord)),
                                double(entries_.lastClaimed)});
  addBytesPastEnd(findings_, FindingKind::kCoordinateBytesPastEnd, survey_.coordinates.bytes(),
                  lastRecord * kCoordinateRecordSize);
  const NodeFileState& nodes = survey_.nodes;
  if (nodes.bytes && nodes.nodeCount) {
    addBytesPastEnd(findings_, FindingKind::kNodeBytesPastEnd, *nodes.bytes,
                    (double(std::max<std::int16_t>(*nodes.nodeCount, 0)) + 1) * kNodeRecordSize);
  }
}

}  // namespace

Survey surveyDataBase(DataBase& dataBase, WorkProgress& progress, unsigned threads) {
  Survey survey;
  SurveyPass(dataBase, progress, threads, survey).run();
  progress.clear();
  return survey;
}

}  // namespace kestrel::survey
