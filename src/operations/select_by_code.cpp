#include "operations/select_by_code.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

#include "database/code_class.h"
#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/entry_appender.h"
#include "database/entry_copier.h"
#include "database/index_file_format.h"
#include "database/node_file.h"
#include "database/record_routines.h"
#include "database/staged_append.h"
#include "files/windowed_reads.h"

namespace kestrel {

namespace {

constexpr float kSelectSecondValue = 5;

struct Output {
  float entryCount = 0;
  float lastUsedRecord = kLastHeadRecord;
};

// Appends one input entry to the output. An entry whose lastRecord lies below
// firstRecord - 1 is copied with no positions, so lastUsedRecord never moves
// backwards over positions already written.
void copyEntry(EntryCopier& copier, const EntryRecord& entry, Output& out) {
  std::int16_t count = positionCount(entry);
  if (count < 0) count = 0;
  checkAppendedEntryFits(out.entryCount, out.lastUsedRecord, count);
  float first = out.lastUsedRecord + 1.0f;
  copier.copyPositions(entry.firstRecord, first, count);
  float last = float(count) + out.lastUsedRecord;
  out.lastUsedRecord = last;
  out.entryCount = out.entryCount + 1.0f;
  copier.writeEntryOfLastRead(out.entryCount, first, last);  // the code and values of `entry`
}

bool isChosen(const EntryRecord& entry, float code) {
  return entry.firstRecord > 0 && (code < 0 || code == entry.code);
}

constexpr std::uint32_t kEntriesPerRun = 4096;
// A pass that goes straight to the entries of a code reads each apart: its
// runs are shorter, so that several threads share those reads.
constexpr std::uint32_t kListedEntriesPerRun = 256;
// Copying the chosen entries is cheap: a few threads keep the writing fed.
constexpr int kStagingThreads = 4;

}  // namespace

// The input's index records as a pass over all of them read them, with the
// code of each, so that a pass for another code goes straight to that
// code's entries instead of reading the whole index again. A code is kept
// as its bits, or as 0 where no positive code can choose the entry: not in
// use, a code of 0, or no number (NaN, which equals nothing).
class HeldIndex {
 public:
  // Before a pass over entries 1 to `entries`; false where the memory for
  // them cannot be had, and the later codes then make passes of their own,
  // as they would without it. The memory is not cleared: the pass notes
  // every entry, and fresh pages are cleared as they are first written, on
  // the threads that note them.
  bool expect(std::uint32_t entries) {
    entries_ = entries;
    keys_.reset(new (std::nothrow) std::uint32_t[entries]);
    records_.reset(new (std::nothrow) std::uint8_t[std::size_t(entries) * kIndexRecordSize]);
    complete_ = false;
    if (keys_ && records_) return true;
    keys_.reset();
    records_.reset();
    return false;
  }
  // Entry k, its `record` as the pass read it. Distinct entries may be noted
  // on several threads at once; an entry may be noted again.
  void note(std::uint32_t k, const std::uint8_t* record, const EntryRecord& entry) {
    bool choosable = entry.firstRecord > 0 && entry.code == entry.code && entry.code != 0;
    keys_[k - 1] = choosable ? std::bit_cast<std::uint32_t>(entry.code) : 0;
    std::memcpy(&records_[std::size_t(k - 1) * kIndexRecordSize], record, kIndexRecordSize);
  }
  // After a pass that noted every entry.
  void completed() { complete_ = true; }
  bool complete() const { return complete_; }
  const std::uint8_t* recordOf(std::uint32_t k) const { return &records_[std::size_t(k - 1) * kIndexRecordSize]; }
  // The entries that `code`, a positive number, chooses, in entry order.
  // The first few codes look through the keys; from then on the entries of
  // every code are filed once, so that many codes cost no more than one.
  std::vector<std::uint32_t> entriesOf(float code) {
    auto key = std::bit_cast<std::uint32_t>(code);
    if (++asked_ == kCodesBeforeFiling) file();
    if (asked_ >= kCodesBeforeFiling) {
      auto found = filed_.find(key);
      return found == filed_.end() ? std::vector<std::uint32_t>{} : found->second;
    }
    std::vector<std::uint32_t> chosen;
    for (std::uint32_t i = 0; i < entries_; ++i) {
      if (keys_[i] == key) chosen.push_back(i + 1);
    }
    return chosen;
  }

 private:
  static constexpr int kCodesBeforeFiling = 4;

  void file() {
    for (std::uint32_t i = 0; i < entries_; ++i) {
      if (keys_[i] != 0) filed_[keys_[i]].push_back(i + 1);
    }
  }

  std::uint32_t entries_ = 0;
  std::unique_ptr<std::uint32_t[]> keys_;
  std::unique_ptr<std::uint8_t[]> records_;
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> filed_;  // key -> its entries in order
  int asked_ = 0;
  bool complete_ = false;
};

namespace {

// The chosen entries among input entries numbers(begin) to numbers(end - 1)
// as output pieces, their positions encoded as copying them writes them.
// Their index records come from `held` where given, else from the file, and
// each is noted in `codes` where given. The input is read into the run's
// own memory; an entry that cannot be read is left to the record routines.
template <class Numbers>
void stageSelection(const BlockFileReads& entryFile, const BlockFileReads& positionFile, float code,
                    const Numbers& numbers, const HeldIndex* held, std::uint32_t begin, std::uint32_t end,
                    StagedRun& run, HeldIndex* codes) {
  WindowedReads entries(entryFile, run.entryWindow, kEntryWindow);
  WindowedReads positions(positionFile, run.positionWindow, kPositionWindow);
  run.end = begin;
  for (std::uint32_t i = begin; i < end; ++i) {
    if (run.positions.size() > kStagedRunLimit) {
      run.full = true;
      return;
    }
    std::uint32_t k = numbers(i);
    const std::uint8_t* record =
        held ? held->recordOf(k) : entries.at(std::uint64_t(k) * kIndexRecordSize, kIndexRecordSize);
    if (!record) return;
    EntryRecord entry{decodeMbfSingle(record + kFirstRecordOffset), decodeMbfSingle(record + kLastRecordOffset),
                      decodeMbfSingle(record + kCodeOffset), 0, 0};
    if (codes) codes->note(k, record, entry);
    if (isChosen(entry, code)) {
      std::int16_t count = 0;
      std::optional<std::int16_t> heldCount = positionCountIfHeld({entry.firstRecord, entry.lastRecord});
      if (!heldCount) return;
      count = *heldCount;
      if (count < 0) count = 0;
      if (count > 0 && !consecutiveRecords(entry.firstRecord, count)) return;
      const std::uint8_t* read = nullptr;
      std::size_t length = std::size_t(count) * kCoordinateRecordSize;
      if (count > 0) {
        read = positions.at(
            RandomFile::offsetOfRecord(static_cast<std::uint32_t>(entry.firstRecord), kCoordinateRecordSize), length);
        if (!read) return;
      }
      StagedPiece piece;
      piece.count = count;
      piece.lineWork = isLineWork(entry.code);
      copyMbfSingles<3>(record + kCodeOffset, piece.codeAndValues);
      run.pieces.push_back(piece);
      if (piece.lineWork && count == 0) run.endsInHand = false;
      if (count > 0) {
        std::size_t at = run.positions.size();
        run.positions.resize(at + length);
        run.positionRead.note(read + length - kCoordinateRecordSize);
        copyMbfSingles(read, run.positions.data() + at, length / 4);
        const std::uint8_t* staged = run.positions.data() + at;
        if (piece.lineWork) run.enterEnds(staged, staged + length - kCoordinateRecordSize);
      }
    }
    run.entryRead.note(record);
    run.end = i + 1;
  }
}

struct EveryEntry {
  std::uint32_t operator()(std::uint32_t k) const { return k; }
};
struct ListedEntry {
  const std::vector<std::uint32_t>& listed;
  std::uint32_t operator()(std::uint32_t i) const { return listed[i - 1]; }
};

// selectPass with the chosen entries of runs of entries laid out on several
// threads and written in order (see appendStagedRuns): the entries
// numbers(1) to numbers(passes); false, having done nothing, where it cannot
// be used.
template <class Numbers>
bool selectStaged(const DataBaseFiles& in, const DataBaseFiles& output, std::uint32_t passes, const Numbers& numbers,
                  std::uint32_t entriesPerRun, float code, Output& out, NodeEnds& ends, const HeldIndex* held,
                  HeldIndex* codes, const StopToken& stop, OperationReport* progress) {
  if (!EntryAppender::open(in, output)) return false;  // four files on disk of the right record lengths
  BlockFileReads entries = in.index.blocks().reads();
  BlockFileReads positions = in.coordinates.blocks().reads();
  AppendCounters counters{out.entryCount, out.lastUsedRecord};
  std::optional<EntryCopier> copier;
  StagedAppendWork work;
  work.passes = passes;
  work.entriesPerRun = entriesPerRun;
  work.mostWorkers = entriesPerRun == kListedEntriesPerRun ? kMostParts : kStagingThreads;
  work.stage = [&](std::uint32_t begin, std::uint32_t end, StagedRun& run) {
    stageSelection(entries, positions, code, numbers, held, begin, end, run, codes);
  };
  work.plain = [&](std::uint32_t i) {
    if (!copier) copier.emplace(in, output);
    Output plain{counters.entryCount, counters.lastUsedRecord};
    EntryRecord entry = copier->readEntry(float(numbers(i)));
    if (codes) codes->note(numbers(i), in.index.buffer().data(), entry);
    if (isChosen(entry, code)) copyEntry(*copier, entry, plain);
    counters = {plain.entryCount, plain.lastUsedRecord};
  };
  work.inHand = &ends;
  work.stop = stop;
  if (progress) work.written = [progress, passes](std::uint32_t done) { progress->progress(done, passes); };
  appendStagedRuns(in, output, work, counters);
  out.entryCount = counters.entryCount;
  out.lastUsedRecord = counters.lastUsedRecord;
  return true;
}

// selectPass in long runs through an EntryAppender, for bounds whose entry
// numbers are whole singles; false, having done nothing, where it cannot be used.
[[gnu::flatten]] bool selectPassInRuns(const DataBaseFiles& in, const DataBaseFiles& output, float bound, float code,
                                       Output& out) {
  if (!(bound < 16777214.0f)) return false;
  std::optional<EntryAppender> appender = EntryAppender::open(in, output);
  if (!appender) return false;
  auto passes = bound >= 1 ? static_cast<std::uint32_t>(bound) : 0u;
  for (std::uint32_t k = 1; k <= passes; ++k) {
    const std::uint8_t* record = appender->readEntry(k);
    EntryRecord entry{decodeMbfSingle(record + kFirstRecordOffset), decodeMbfSingle(record + kLastRecordOffset),
                      decodeMbfSingle(record + kCodeOffset), 0, 0};
    if (!isChosen(entry, code)) continue;
    std::int16_t count = positionCount(entry);
    if (count < 0) count = 0;
    checkAppendedEntryFits(out.entryCount, out.lastUsedRecord, count);
    float first = out.lastUsedRecord + 1.0f;
    appender->copyPositions(entry.firstRecord, first, count);
    float last = float(count) + out.lastUsedRecord;
    out.lastUsedRecord = last;
    out.entryCount = out.entryCount + 1.0f;
    appender->writeEntry(out.entryCount, first, last, record);
  }
  appender->finish();
  return true;
}

// One pass over the input's entries 1 to bound, copying those of the chosen
// code. The copier's work is compiled into the loop, which runs for every
// entry of the data base.
[[gnu::flatten]] void selectPassRecordByRecord(const DataBaseFiles& in, const DataBaseFiles& output, float bound,
                                               float code, Output& out) {
  EntryCopier copier(in, output);
  forEachUpTo(bound, [&](float k) {
    EntryRecord entry = copier.readEntry(k);
    if (isChosen(entry, code)) copyEntry(copier, entry, out);
  });
}

}  // namespace

Selection::Selection(const DataBaseFiles& input, const DataBaseFiles& output, StopToken stop)
    : input_(input), output_(output), stop_(stop), head_(readHeader(input)), codes_(std::make_unique<HeldIndex>()) {}

Selection::~Selection() = default;

// The ends of the output's line-work are counted as far as they are in hand.
// The second positive code's pass keeps the index as it reads it (one code
// alone, or every code, is done in one pass, which keeping it would only
// slow), and the codes after it go straight to their entries; the index
// record buffer is then left holding the last entry, as a pass over all of
// them leaves it.
void Selection::select(float code) {
  float bound = lastHeldEntry(input_, head_.header.entryCount);
  Output out{entryCount_, lastUsedRecord_};
  bool staged = false;
  if (bound < 16777214.0f) {
    auto passes = bound >= 1 ? static_cast<std::uint32_t>(bound) : 0u;
    if (code > 0 && codes_->complete()) {
      std::vector<std::uint32_t> listed = codes_->entriesOf(code);
      auto count = static_cast<std::uint32_t>(listed.size());
      staged = selectStaged(input_, output_, count, ListedEntry{listed}, kListedEntriesPerRun, code, out, ends_,
                            codes_.get(), nullptr, stop_, progress_);
      if (staged && passes >= 1) readEntry(input_, float(passes));
    } else {
      bool keep = code > 0 && ++positivePasses_ == 2 && codes_->expect(passes);
      staged = selectStaged(input_, output_, passes, EveryEntry{}, kEntriesPerRun, code, out, ends_, nullptr,
                            keep ? codes_.get() : nullptr, stop_, progress_);
      if (staged && keep) codes_->completed();
    }
  }
  if (!staged) {
    ends_.complete = false;
    if (!selectPassInRuns(input_, output_, bound, code, out)) {
      selectPassRecordByRecord(input_, output_, bound, code, out);
    }
  }
  entryCount_ = out.entryCount;
  lastUsedRecord_ = out.lastUsedRecord;
}

void Selection::writeHeader() {
  kestrel::writeHeader(output_, entryCount_, kSelectSecondValue, lastUsedRecord_, HeaderPart::kWithTitleAndCorners,
                       head_.title, head_.corners);
}

std::vector<NodeRecord> Selection::nodeTable() const {
  NodesFromEnds counted(ends_);
  return buildNodeTable(output_, entryCount_, &counted);
}

}  // namespace kestrel
