#include "tools/survey.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <cmath>
#include <functional>
#include <thread>

#include "database/coordinate_file_format.h"
#include "database/index_file_format.h"
#include "database/node_file_format.h"
#include "database/parallel_work.h"
#include "database/record_routines.h"
#include "tools/entry_survey.h"
#include "tools/held_runs.h"
#include "tools/mbf_fields.h"
#include "tools/node_file_check.h"
#include "tools/position_scan.h"

namespace kestrel::tools {

void Extent::add(Position p) {
  if (empty) {
    *this = {false, p.x, p.y, p.x, p.y};
    return;
  }
  minX = std::min(minX, p.x);
  maxX = std::max(maxX, p.x);
  minY = std::min(minY, p.y);
  maxY = std::max(maxY, p.y);
}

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
void runTasks(std::vector<std::function<void()>>& tasks, Progress& progress, const char* stage,
              const std::atomic<std::uint64_t>& done, double total) {
  if (tasks.size() == 1) return tasks[0]();
  runInParallelWatched(
      static_cast<int>(tasks.size()), [&](int task) { tasks[static_cast<std::size_t>(task)](); },
      [&] { progress.update(stage, double(done.load()), total); }, std::chrono::milliseconds(50));
}

class SurveyPass {
 public:
  SurveyPass(ReadOnlyDataBase& dataBase, Progress& progress, unsigned threads, Survey& survey)
      : db_(dataBase), progress_(progress), threads_(threads), survey_(survey), findings_(survey.findings) {
    recordsHeld_ = db_.coordinates().recordsHeld();
  }

  void run() {
    readHead();
    threads_ = threadsFor(threads_, lastEntry_);
    BuiltNodes built;
    // The node builder, on files of its own, beside the rest of the survey.
    runInParallel(threads_ > 1 ? 2 : 1, [&](int part) {
      if (part == 1) {
        ReadOnlyDataBase own(db_.paths());
        built = buildNodes(own, lastEntry_);
        return;
      }
      readEntries();
      checkLastUsedRecord();
      sliceClaims();
      checkOverlaps();
      readPositions();
      if (threads_ <= 1) built = buildNodes(db_, lastEntry_);
    });
    survey_.nodes = checkNodeFile(db_, built, entries_.builderBlocker, findings_);
    checkBytesPastEnd();
    survey_.classes = entries_.classes;
    survey_.commonCodes = entries_.codes.mostCommon(kCommonCodes);
    sortForReport(findings_);
  }

 private:
  void readHead();
  void readEntries();
  void checkLastUsedRecord();
  void sliceClaims();
  void checkOverlaps();
  void readPositions();
  void checkBytesPastEnd();
  // The progress line belongs to the calling thread: a task run there shows
  // it itself; tasks on threads of their own leave it to runTasks.
  void showFromCaller(const char* stage, double done, double total) {
    if (std::this_thread::get_id() == caller_) progress_.update(stage, done, total);
  }
  // A data base of its own for a task on another thread.
  std::unique_ptr<ReadOnlyDataBase> reopened() const { return std::make_unique<ReadOnlyDataBase>(db_.paths()); }

  ReadOnlyDataBase& db_;
  Progress& progress_;
  unsigned threads_;
  Survey& survey_;
  std::vector<Finding>& findings_;
  std::uint64_t recordsHeld_ = 0;
  float lastEntry_ = 0;  // the last entry the index file holds, up to entryCount
  EntryRangeSurvey entries_;  // the counts and findings of all entries; claims in claimParts_
  std::vector<std::vector<ClaimedRecords>> claimParts_;
  // The claims in record order, in slices to be read side by side, with the
  // last record each slice leaves to the slices before it.
  struct ClaimSlice {
    std::span<const ClaimedRecords> claims;
    std::uint32_t taken = 0;
  };
  std::vector<ClaimSlice> slices_;
  double claimedRecords_ = 0;
  std::thread::id caller_ = std::this_thread::get_id();
};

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
  if (hugeMask) findings.push_back({huge, subject, double(hugeMask)});
  if (zeroMask) findings.push_back({zero, subject, double(zeroMask)});
  if (squareMask && square) findings.push_back({*square, subject, double(squareMask)});
}

// Bytes a file holds past `end`, the end of the data base's records in it.
void addBytesPastEnd(std::vector<Finding>& findings, FindingKind kind, std::uint64_t bytes, double end) {
  if (double(bytes) > end) findings.push_back({kind, 0, double(bytes) - end, double(bytes)});
}

void SurveyPass::readHead() {
  DataBaseFiles files = db_.files();
  survey_.head = readHeader(files);
  survey_.indexBytes = db_.indexBytes();
  survey_.coordinateBytes = db_.coordinateBytes();
  const IndexHeader& header = survey_.head.header;

  files.index.get(1);
  addOddFields(findings_, files.index.buffer().data(), 3, FindingKind::kHeaderHugeExponent,
               FindingKind::kHeaderReadsAsZero, 0);
  for (int corner = 1; corner <= kCornerCount && std::uint64_t(corner) + 1 <= recordsHeld_; ++corner) {
    files.coordinates.get(kFirstCornerRecord + float(corner - 1));
    addOddFields(findings_, files.coordinates.buffer().data(), 2, FindingKind::kCornerHugeExponent,
                 FindingKind::kCornerReadsAsZero, corner, FindingKind::kCornerSquareOverflows);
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

// Ranges of entries side by side.
void SurveyPass::readEntries() {
  // The entries a loop counting in singles visits: 1 to the whole part of
  // lastEntry_, at most 2^24.
  double count = lastEntry_ >= 1 ? std::min(std::floor(double(lastEntry_)), 16777216.0) : 0;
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
      std::unique_ptr<ReadOnlyDataBase> own = parts == 1 ? nullptr : reopened();
      results[part] = surveyEntries(own ? *own : db_, first, last, advance);
    });
  }
  runTasks(tasks, progress_, "entries", done, count);
  for (EntryRangeSurvey& result : results) {
    entries_.addCounts(result);
    claimParts_.push_back(std::move(result.claims));
  }
  findings_.insert(findings_.end(), entries_.findings.begin(), entries_.findings.end());
  entries_.findings.clear();
}

void SurveyPass::checkLastUsedRecord() {
  float lastUsed = survey_.head.header.lastUsedRecord;
  if (entries_.lastClaimed > 0 && double(lastUsed) < double(entries_.lastClaimed)) {
    findings_.push_back(
        {FindingKind::kLastUsedBelowEntry, entries_.lastClaimant, lastUsed, double(entries_.lastClaimed)});
  }
}

bool claimedBefore(const ClaimedRecords& x, const ClaimedRecords& y) {
  return x.first != y.first ? x.first < y.first : x.last != y.last ? x.last < y.last : x.entry < y.entry;
}

// A data base the program wrote claims its records in entry order: each
// part of the entries gives a slice already in record order. Any other
// order is sorted whole and cut in as many slices.
void SurveyPass::sliceClaims() {
  bool sorted = true;
  const ClaimedRecords* previous = nullptr;
  for (const std::vector<ClaimedRecords>& part : claimParts_) {
    if (part.empty()) continue;
    sorted = sorted && (!previous || !claimedBefore(part.front(), *previous)) &&
             std::is_sorted(part.begin(), part.end(), claimedBefore);
    previous = &part.back();
  }
  if (!sorted) {
    std::vector<ClaimedRecords> all;
    for (std::vector<ClaimedRecords>& part : claimParts_) {
      all.insert(all.end(), part.begin(), part.end());
      part = {};
    }
    std::sort(all.begin(), all.end(), claimedBefore);
    std::size_t parts = claimParts_.size();
    claimParts_.assign(1, std::move(all));
    for (std::size_t i = 0; i < parts; ++i) {
      const std::vector<ClaimedRecords>& whole = claimParts_.front();
      std::size_t from = whole.size() * i / parts, to = whole.size() * (i + 1) / parts;
      slices_.push_back({std::span(whole).subspan(from, to - from)});
    }
  } else {
    for (const std::vector<ClaimedRecords>& part : claimParts_) slices_.push_back({std::span(part)});
  }
}

// Sorted by first record, an entry overlaps an earlier one exactly when it
// starts at or before the furthest last record of those before it. The
// furthest last record before a slice is also where its reading starts.
void SurveyPass::checkOverlaps() {
  const ClaimedRecords* furthest = nullptr;
  for (ClaimSlice& slice : slices_) {
    slice.taken = furthest ? furthest->last : 0;
    for (const ClaimedRecords& claim : slice.claims) {
      if (furthest && claim.first <= furthest->last) {
        findings_.push_back(
            {FindingKind::kOverlapsEntry, claim.entry, double(claim.first), double(claim.last), furthest->entry});
      }
      if (!furthest || claim.last > furthest->last) furthest = &claim;
      claimedRecords_ += double(claim.last - claim.first) + 1;
    }
  }
}

// The slices side by side.
void SurveyPass::readPositions() {
  auto end = static_cast<std::uint32_t>(std::min<std::uint64_t>(recordsHeld_, kLastSingleRecord));
  std::vector<PositionScan> results(slices_.size());
  std::atomic<std::uint64_t> done{0};
  std::vector<std::function<void()>> tasks;
  for (std::size_t part = 0; part < slices_.size(); ++part) {
    tasks.push_back([this, part, end, &results, &done] {
      auto advance = [&](std::uint64_t more) {
        done += more;
        showFromCaller("positions", double(done.load()), claimedRecords_);
      };
      std::unique_ptr<ReadOnlyDataBase> own = slices_.size() == 1 ? nullptr : reopened();
      const ClaimSlice& slice = slices_[part];
      results[part] = scanPositions(own ? *own : db_, slice.claims, std::min(slice.taken, end), end, advance);
    });
  }
  runTasks(tasks, progress_, "positions", done, claimedRecords_);
  for (PositionScan& result : results) {
    if (!result.extent.empty) {
      survey_.extent.add({result.extent.minX, result.extent.minY});
      survey_.extent.add({result.extent.maxX, result.extent.maxY});
    }
    findings_.insert(findings_.end(), result.findings.begin(), result.findings.end());
  }
}

// Readers never look past the records the header, the entries and the node
// count name, so bytes there (an older, longer data base's, say) are not
// part of the data base.
void SurveyPass::checkBytesPastEnd() {
  const IndexHeader& header = survey_.head.header;
  if (header.entryCount >= 0 && header.entryCount == std::floor(header.entryCount)) {
    addBytesPastEnd(findings_, FindingKind::kIndexBytesPastEnd, survey_.indexBytes,
                    (double(header.entryCount) + 1) * kIndexRecordSize);
  }
  double lastRecord = std::max({double(kLastHeadRecord), std::ceil(double(header.lastUsedRecord)),
                                double(entries_.lastClaimed)});
  addBytesPastEnd(findings_, FindingKind::kCoordinateBytesPastEnd, survey_.coordinateBytes,
                  lastRecord * kCoordinateRecordSize);
  const NodeFileState& nodes = survey_.nodes;
  if (nodes.bytes && nodes.nodeCount) {
    addBytesPastEnd(findings_, FindingKind::kNodeBytesPastEnd, *nodes.bytes,
                    (double(std::max<std::int16_t>(*nodes.nodeCount, 0)) + 1) * kNodeRecordSize);
  }
}

}  // namespace

Survey surveyDataBase(ReadOnlyDataBase& dataBase, Progress& progress, unsigned threads) {
  Survey survey;
  SurveyPass(dataBase, progress, threads, survey).run();
  progress.clear();
  return survey;
}

}  // namespace kestrel::tools
