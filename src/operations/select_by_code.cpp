// Menu choice 1: copies the entries of chosen codes, with their positions,
// into a new data base.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "database/code_class.h"
#include "database/coordinate_file_format.h"
#include "database/coding.h"
#include "database/entry_appender.h"
#include "database/entry_copier.h"
#include "database/index_file_format.h"
#include "database/node_file.h"
#include "database/record_routines.h"
#include "database/staged_append.h"
#include "operations/operations.h"
#include "prompts/data_base_prompts.h"
#include "prompts/file_numbers.h"
#include "prompts/node_files.h"
#include "textio/console/keyboard.h"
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
        std::memcpy(run.positionRead, read + length - kCoordinateRecordSize, kCoordinateRecordSize);
        run.readPosition = true;
        copyMbfSingles(read, run.positions.data() + at, length / 4);
        const std::uint8_t* staged = run.positions.data() + at;
        if (piece.lineWork) run.enterEnds(staged, staged + length - kCoordinateRecordSize);
      }
    }
    std::memcpy(run.entryRead, record, kIndexRecordSize);
    run.readEntry = true;
    run.end = k + 1;
  }
}

// selectPass with the chosen entries of runs of entries laid out on several
// threads and written in order (see appendStagedRuns); false, having done
// nothing, where it cannot be used.
bool selectPassStaged(const DataBasePair& bases, float bound, float code, Output& out, NodeEnds& ends) {
  if (!(bound < 16777214.0f)) return false;
  const DataBaseFiles& in = bases.input.files;
  const DataBaseFiles& output = bases.output.files;
  if (!EntryAppender::open(in, output)) return false;  // four files on disk of the right record lengths
  auto passes = bound >= 1 ? static_cast<std::uint32_t>(bound) : 0u;
  BlockFileReads entries = in.index.blocks().reads();
  BlockFileReads positions = in.coordinates.blocks().reads();
  AppendCounters counters{out.entryCount, out.lastUsedRecord};
  std::optional<EntryCopier> copier;
  appendStagedRuns(
      in, output, passes, kEntriesPerRun, kStagingThreads, {}, counters,
      [&](std::uint32_t begin, std::uint32_t end, StagedRun& run) {
        stageSelection(entries, positions, code, begin, end, run);
      },
      [&](std::uint32_t k) {
        if (!copier) copier.emplace(in, output);
        Output plain{counters.entryCount, counters.lastUsedRecord};
        EntryRecord entry = copier->readEntry(float(k));
        if (isChosen(entry, code)) copyEntry(*copier, entry, plain);
        counters = {plain.entryCount, plain.lastUsedRecord};
      },
      &ends);
  out.entryCount = counters.entryCount;
  out.lastUsedRecord = counters.lastUsedRecord;
  return true;
}

// selectPass in long runs through an EntryAppender, for bounds whose entry
// numbers are whole singles; false, having done nothing, where it cannot be used.
[[gnu::flatten]] bool selectPassInRuns(const DataBasePair& bases, float bound, float code, Output& out) {
  if (!(bound < 16777214.0f)) return false;
  std::optional<EntryAppender> appender = EntryAppender::open(bases.input.files, bases.output.files);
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
[[gnu::flatten]] void selectPassRecordByRecord(const DataBasePair& bases, float bound, float code, Output& out) {
  EntryCopier copier(bases.input.files, bases.output.files);
  forEachUpTo(bound, [&](float k) {
    EntryRecord entry = copier.readEntry(k);
    if (isChosen(entry, code)) copyEntry(copier, entry, out);
  });
}

// The ends of the output's line-work are counted in `ends` as far as they
// are in hand.
void selectPass(const DataBasePair& bases, float bound, float code, Output& out, NodeEnds& ends) {
  if (selectPassStaged(bases, bound, code, out, ends)) return;
  ends.complete = false;
  if (!selectPassInRuns(bases, bound, code, out)) selectPassRecordByRecord(bases, bound, code, out);
}

}  // namespace

void selectByCode(FileTable& files) {
  std::optional<DataBasePair> bases = askDataBases(files);
  if (!bases) return;
  Output out;
  NodeEnds ends;
  DataBaseHead head = readHeader(bases->input.files);
  for (;;) {
    float code = askItem<float>("ENTER CODE TO BE SELECTED(-1=ALL,0=EXIT): ");
    if (code != 0) {
      selectPass(*bases, lastHeldEntry(bases->input.files, head.header.entryCount), code, out, ends);
    }
    if (!(code > 0)) break;
  }
  const DataBaseFiles& output = bases->output.files;
  writeHeader(output, out.entryCount, kSelectSecondValue, out.lastUsedRecord, HeaderPart::kWithTitleAndCorners,
              head.title, head.corners);
  files.close(kInputIndexFile);
  files.close(kInputCoordinateFile);
  buildNodeFile(files, output, bases->output.name, out.entryCount, &ends);
  closeDataBases(files);
  printOutputEntryCount(out.entryCount);
}

}  // namespace kestrel
