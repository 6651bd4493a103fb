#include "database/staged_append.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/index_file_format.h"
#include "database/parallel_work.h"
#include "database/record_routines.h"
#include "database/sequential_writer.h"
#include "textio/errors/interrupt.h"
#include "textio/files/random_file.h"

namespace kestrel {

void appendStagedRuns(const DataBaseFiles& in, const DataBaseFiles& out, std::uint32_t passes,
                      std::uint32_t entriesPerRun, HeaderAfterPieces header, AppendCounters& counters,
                      const std::function<void(std::uint32_t, std::uint32_t, StagedRun&)>& stage,
                      const std::function<void(std::uint32_t)>& plain) {
  if (passes == 0) return;
  std::size_t runs = (std::size_t(passes) + entriesPerRun - 1) / entriesPerRun;
  auto runBegin = [&](std::size_t run) { return static_cast<std::uint32_t>(1 + run * entriesPerRun); };
  auto runEnd = [&](std::size_t run) { return std::min<std::uint32_t>(runBegin(run) + entriesPerRun, passes + 1); };
  int workers = partsFor(passes, entriesPerRun);
  bool plainFromHere = false;  // the rest goes to the record routines
  std::uint8_t entryWritten[kIndexRecordSize] = {};
  std::uint8_t positionWritten[kCoordinateRecordSize] = {};
  bool wroteEntry = false, wrotePosition = false;
  StagedRun lastStaged;
  bool stagedLast = false;  // the last entry done came from a run, not from `plain`
  // Every record number of the run's output is a whole single below 2^24.
  auto fitsSingles = [&](const StagedRun& staged) {
    std::uint64_t positionsOfRun = staged.positions.size() / kCoordinateRecordSize;
    return double(counters.lastUsedRecord) + double(positionsOfRun) + 2.0 < 16777216.0 &&
           double(counters.entryCount) + double(staged.pieces.size()) + 2.0 < 16777216.0 &&
           isWholeRecordNumber(counters.lastUsedRecord + 1.0f) && isWholeRecordNumber(counters.entryCount + 2.0f);
  };
  auto keepReads = [&](const StagedRun& staged) {
    if (staged.readEntry) {
      lastStaged.readEntry = true;
      std::memcpy(lastStaged.entryRead, staged.entryRead, sizeof staged.entryRead);
    }
    if (staged.readPosition) {
      lastStaged.readPosition = true;
      std::memcpy(lastStaged.positionRead, staged.positionRead, sizeof staged.positionRead);
    }
  };
  // The pieces of a run written, in order.
  auto writeStaged = [&](const StagedRun& staged) {
    SequentialWriter coordinates(out.coordinates.blocks(),
                                 RandomFile::offsetOfRecord(static_cast<std::uint32_t>(counters.lastUsedRecord + 1.0f),
                                                            kCoordinateRecordSize));
    SequentialWriter index(out.index.blocks(),
                           RandomFile::offsetOfRecord(static_cast<std::uint32_t>(counters.entryCount + 2.0f),
                                                      kIndexRecordSize));
    const std::uint8_t* position = staged.positions.data();
    std::uint8_t record[kIndexRecordSize];
    // The header after the last piece written, put before a block is
    // loaded or written out and at the end: until then it lives in block 0
    // of the index file, which stays held, so only the last one can be seen.
    bool headerPending = false;
    float headerEntryCount = 0, headerLastUsedRecord = 0;  // after the last piece written
    auto putHeader = [&] {
      if (!headerPending) return;
      std::uint8_t headerRecord[kIndexRecordSize];
      encodeMbfSingle(headerEntryCount, headerRecord + kEntryCountOffset);
      encodeMbfSingle(header.secondValue, headerRecord + kSecondValueOffset);
      encodeMbfSingle(headerLastUsedRecord, headerRecord + kLastUsedRecordOffset);
      std::memcpy(headerRecord + 12, entryWritten + 12, 8);  // what the record buffer held
      out.index.blocks().write(0, headerRecord);
      headerPending = false;
    };
    for (const StagedPiece& piece : staged.pieces) {
      std::size_t length = std::size_t(piece.count) * kCoordinateRecordSize;
      float first = counters.lastUsedRecord + 1.0f;
      float last = float(piece.count) + counters.lastUsedRecord;
      counters.entryCount = counters.entryCount + 1.0f;
      encodeMbfSingle(first, record + kFirstRecordOffset);
      encodeMbfSingle(last, record + kLastRecordOffset);
      std::memcpy(record + kCodeOffset, piece.codeAndValues, sizeof piece.codeAndValues);
      if (coordinates.fitsHeld(length) && index.fitsHeld(kIndexRecordSize)) {
        coordinates.gather(position, length);
        index.gather(record, kIndexRecordSize);
      } else {
        // Everything before this piece is in place first, the header included.
        coordinates.putGathered();
        index.putGathered();
        putHeader();
        coordinates.writeThrough(position, length);
        index.writeThrough(record, kIndexRecordSize);
      }
      if (length > 0) {
        std::memcpy(positionWritten, position + length - kCoordinateRecordSize, kCoordinateRecordSize);
        wrotePosition = true;
      }
      std::memcpy(entryWritten, record, kIndexRecordSize);
      wroteEntry = true;
      position += length;
      counters.lastUsedRecord = last;
      headerPending = header.rewrite;
      headerEntryCount = counters.entryCount;
      headerLastUsedRecord = counters.lastUsedRecord;
    }
    coordinates.putGathered();
    index.putGathered();
    putHeader();
  };
  runInOrder<StagedRun>(
      runs, workers, 2 * std::size_t(workers),
      [&](std::size_t run, StagedRun& staged) {
        staged.positions.clear();
        staged.pieces.clear();
        staged.readEntry = staged.readPosition = false;
        staged.full = false;
        stage(runBegin(run), runEnd(run), staged);
      },
      [&](std::size_t run, StagedRun& staged) {
        checkInterrupt();  // as loading the input's blocks would, every so often
        if (plainFromHere) {
          for (std::uint32_t k = runBegin(run); k < runEnd(run); ++k) plain(k);
          stagedLast = false;
          return true;
        }
        if (!fitsSingles(staged)) {
          plainFromHere = true;
          for (std::uint32_t k = runBegin(run); k < runEnd(run); ++k) plain(k);
          stagedLast = false;
          return true;
        }
        writeStaged(staged);
        // A run whose positions grew too large goes on here, in parts.
        StagedRun rest;
        while (staged.full && staged.end < runEnd(run) && !plainFromHere) {
          rest.positions.clear();
          rest.pieces.clear();
          rest.readEntry = rest.readPosition = false;
          rest.full = false;
          stage(staged.end, runEnd(run), rest);
          if (!fitsSingles(rest)) break;
          writeStaged(rest);
          keepReads(rest);
          staged.end = rest.end;
          staged.full = rest.full;
        }
        keepReads(staged);
        stagedLast = true;
        if (staged.end < runEnd(run)) {
          // The record routines take it from the entry the run stopped at, to the end.
          std::memcpy(out.index.buffer().data(), entryWritten, kIndexRecordSize);
          plainFromHere = true;
          for (std::uint32_t k = staged.end; k < runEnd(run); ++k) plain(k);
          stagedLast = false;
        }
        return true;
      });
  if (!stagedLast) return;
  // The record buffers as the reads and writes of the records leave them.
  if (lastStaged.readEntry) std::memcpy(in.index.buffer().data(), lastStaged.entryRead, kIndexRecordSize);
  if (lastStaged.readPosition) {
    std::memcpy(in.coordinates.buffer().data(), lastStaged.positionRead, kCoordinateRecordSize);
  }
  if (wroteEntry) std::memcpy(out.index.buffer().data(), entryWritten, kIndexRecordSize);
  if (header.rewrite && wroteEntry) {
    out.index.blocks().read(0, {out.index.buffer().data(), 12});
  }
  if (wrotePosition) std::memcpy(out.coordinates.buffer().data(), positionWritten, kCoordinateRecordSize);
}

}  // namespace kestrel
