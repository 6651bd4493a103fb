#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "operations/select_by_code.h"

#include "database/code_class.h"
#include "database/coordinate_file_format.h"
#include "database/coding.h"
#include "database/entry_appender.h"
#include "database/entry_copier.h"
#include "database/index_file_format.h"
#include "database/node_file.h"
#include "database/record_routines.h"
#include "database/staged_append.h"
#include "textio/files/windowed_reads.h"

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
// Copying the chosen entries is cheap: a few threads keep the writing fed.
constexpr int kStagingThreads = 4;

// The chosen entries of input entries begin to end - 1 as output pieces,
// their positions encoded as copying them writes them. The input is read
// into the run's own memory; an entry that cannot be read is left to the
// record routines.
void stageSelection(const BlockFileReads& entryFile, const BlockFileReads& positionFile, float code,
                    std::uint32_t begin, std::uint32_t end, StagedRun& run) {
  WindowedReads entries(entryFile, run.entryWindow, kEntryWindow);
  WindowedReads positions(positionFile, run.positionWindow, kPositionWindow);
  run.end = begin;
  for (std::uint32_t k = begin; k < end; ++k) {
    if (run.positions.size() > kStagedRunLimit) {
      run.full = true;
      return;
    }
    const std::uint8_t* record = entries.at(std::uint64_t(k) * kIndexRecordSize, kIndexRecordSize);
    if (!record) return;
    EntryRecord entry{decodeMbfSingle(record + kFirstRecordOffset), decodeMbfSingle(record + kLastRecordOffset),
                      decodeMbfSingle(record + kCodeOffset), 0, 0};
    if (isChosen(entry, code)) {
      std::int16_t count = 0;
      std::optional<std::int16_t> held = positionCountIfHeld({entry.firstRecord, entry.lastRecord});
      if (!held) return;
      count = *held;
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
    run.end = k + 1;
  }
}

// selectPass with the chosen entries of runs of entries laid out on several
// threads and written in order (see appendStagedRuns); false, having done
// nothing, where it cannot be used.
bool selectPassStaged(const DataBaseFiles& in, const DataBaseFiles& output, float bound, float code, Output& out,
                      NodeEnds& ends, const StopToken& stop, OperationReport* progress) {
  if (!(bound < 16777214.0f)) return false;
  if (!EntryAppender::open(in, output)) return false;  // four files on disk of the right record lengths
  auto passes = bound >= 1 ? static_cast<std::uint32_t>(bound) : 0u;
  BlockFileReads entries = in.index.blocks().reads();
  BlockFileReads positions = in.coordinates.blocks().reads();
  AppendCounters counters{out.entryCount, out.lastUsedRecord};
  std::optional<EntryCopier> copier;
  StagedAppendWork work;
  work.passes = passes;
  work.entriesPerRun = kEntriesPerRun;
  work.mostWorkers = kStagingThreads;
  work.stage = [&](std::uint32_t begin, std::uint32_t end, StagedRun& run) {
    stageSelection(entries, positions, code, begin, end, run);
  };
  work.plain = [&](std::uint32_t k) {
    if (!copier) copier.emplace(in, output);
    Output plain{counters.entryCount, counters.lastUsedRecord};
    EntryRecord entry = copier->readEntry(float(k));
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
    : input_(input), output_(output), stop_(stop), head_(readHeader(input)) {}

// The ends of the output's line-work are counted as far as they are in hand.
void Selection::select(float code) {
  float bound = lastHeldEntry(input_, head_.header.entryCount);
  Output out{entryCount_, lastUsedRecord_};
  if (!selectPassStaged(input_, output_, bound, code, out, ends_, stop_, progress_)) {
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

std::vector<NodeRecord> Selection::nodeTable() const { return buildNodeTable(output_, entryCount_, &ends_); }

}  // namespace kestrel
