#include "database/staged_append.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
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

namespace {

// What writing the index records of pieces one after the other leaves: how
// many pieces were written and how many bytes their positions take, the
// counters after them, the record numbers of the last one, and the first and
// the last coordinate record of their line-work ends (0 for none).
struct RecordsWritten {
  std::size_t pieces = 0;
  std::size_t length = 0;
  std::size_t lastPositionEnd = 0;  // where the positions of the last piece with any end, 0 for none
  float entryCount;
  float lastUsedRecord;
  float first = 0, last = 0;  // of the last piece
  float firstEnd = 0, lastEnd = 0;
  bool emptyLineWork = false;  // a line-work piece of no positions: its ends are not in hand
};

// The index records of the pieces from `piece` on, at `to`, numbered from the
// counters on as the record routines number them, for as many pieces as
// there is room for `entryRoom` index records and `positionRoom` bytes of
// positions. Kept apart from the writer's state, so that the loop runs in
// registers.
RecordsWritten writeFittingRecords(const StagedPiece* piece, const StagedPiece* end, std::uint8_t* to,
                                   std::size_t entryRoom, std::size_t positionRoom, AppendCounters counters) {
  RecordsWritten done;
  done.entryCount = counters.entryCount;
  done.lastUsedRecord = counters.lastUsedRecord;
  for (; piece != end && done.pieces < entryRoom; ++piece, to += kIndexRecordSize) {
    std::size_t more = std::size_t(piece->count) * kCoordinateRecordSize;
    if (more > 0 && done.length + more > positionRoom) break;
    float first = done.lastUsedRecord + 1.0f;
    float last = float(piece->count) + done.lastUsedRecord;
    done.entryCount = done.entryCount + 1.0f;
    encodeMbfSingle(first, to + kFirstRecordOffset);
    encodeMbfSingle(last, to + kLastRecordOffset);
    std::memcpy(to + kCodeOffset, piece->codeAndValues, sizeof piece->codeAndValues);
    if (piece->lineWork) {
      if (done.firstEnd == 0) done.firstEnd = first;
      done.lastEnd = last;
      done.emptyLineWork = done.emptyLineWork || piece->count == 0;
    }
    done.length += more;
    if (more > 0) done.lastPositionEnd = done.length;
    ++done.pieces;
    done.first = first;
    done.last = last;
    done.lastUsedRecord = last;
  }
  return done;
}

}  // namespace

void appendStagedRuns(const DataBaseFiles& in, const DataBaseFiles& out, std::uint32_t passes,
                      std::uint32_t entriesPerRun, int mostWorkers, HeaderAfterPieces header, AppendCounters& counters,
                      const std::function<void(std::uint32_t, std::uint32_t, StagedRun&)>& stage,
                      const std::function<void(std::uint32_t)>& plainEntry, NodeEnds* inHand,
                      const std::function<void()>& afterStaging) {
  if (passes == 0) return;
  auto plain = [&](std::uint32_t k) {
    if (inHand) inHand->complete = false;  // its ends are not in hand
    plainEntry(k);
  };
  auto startRun = [](StagedRun& run) {
    run.positions.clear();
    run.pieces.clear();
    run.readEntry = run.readPosition = false;
    run.full = false;
    run.ends = OrderedCounts();
    run.endsInHand = true;
  };
  // The first runs are shorter, so that writing starts soon after the
  // workers do: a sixteenth, an eighth, a quarter and a half of
  // entriesPerRun, then entriesPerRun each.
  constexpr std::size_t kRampRuns = 4;
  auto rampLength = [&](std::size_t run) { return std::max<std::uint64_t>(entriesPerRun >> (kRampRuns - run), 1); };
  std::vector<std::uint64_t> rampBegins{1};
  for (std::size_t run = 0; run < kRampRuns; ++run) rampBegins.push_back(rampBegins.back() + rampLength(run));
  auto runBegin64 = [&](std::size_t run) {
    if (run <= kRampRuns) return rampBegins[run];
    return rampBegins[kRampRuns] + std::uint64_t(run - kRampRuns) * entriesPerRun;
  };
  std::size_t runs = 0;
  while (runBegin64(runs) <= passes) ++runs;
  auto runBegin = [&](std::size_t run) { return static_cast<std::uint32_t>(runBegin64(run)); };
  auto runEnd = [&](std::size_t run) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(runBegin64(run + 1), std::uint64_t(passes) + 1));
  };
  int workers = stagingWorkers(passes, entriesPerRun, mostWorkers);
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
  // The index record of the output entry written last: its record numbers
  // and its piece, made into bytes only where they are needed.
  bool entryPending = false;
  float pendingFirst = 0, pendingLast = 0;
  const StagedPiece* pendingPiece = nullptr;
  auto recordEntryWritten = [&] {
    if (!entryPending) return;
    encodeMbfSingle(pendingFirst, entryWritten + kFirstRecordOffset);
    encodeMbfSingle(pendingLast, entryWritten + kLastRecordOffset);
    std::memcpy(entryWritten + kCodeOffset, pendingPiece->codeAndValues, sizeof pendingPiece->codeAndValues);
    entryPending = false;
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
    // The header after the last piece written, put before a block is
    // loaded or written out and at the end: until then it lives in block 0
    // of the index file, which stays held, so only the last one can be seen.
    bool headerPending = false;
    float headerEntryCount = 0, headerLastUsedRecord = 0;  // after the last piece written
    auto putHeader = [&] {
      if (!headerPending) return;
      recordEntryWritten();
      std::uint8_t headerRecord[kIndexRecordSize];
      encodeMbfSingle(headerEntryCount, headerRecord + kEntryCountOffset);
      encodeMbfSingle(header.secondValue, headerRecord + kSecondValueOffset);
      encodeMbfSingle(headerLastUsedRecord, headerRecord + kLastUsedRecordOffset);
      std::memcpy(headerRecord + 12, entryWritten + 12, 8);  // what the record buffer held
      out.index.blocks().write(0, headerRecord);
      headerPending = false;
    };
    // The ends in hand: what reading the piece's entry back, and the
    // records of its ends, would reach.
    bool countEnds = inHand && inHand->complete;
    auto noteReads = [&](const StagedPiece& piece, float first, float last) {
      inHand->readEntry(static_cast<std::uint64_t>(counters.entryCount));
      if (!piece.lineWork) return;
      if (piece.count == 0) inHand->complete = false;
      inHand->lastCoordinateRecord = last;
      inHand->readEnd(first);
      inHand->readEnd(last);
    };
    // Writes the index record of one piece at `to` and counts the entry;
    // gives its last record, the lastUsedRecord once its positions are written.
    auto enterPiece = [&](const StagedPiece& piece, std::uint8_t* to) {
      float first = counters.lastUsedRecord + 1.0f;
      float last = float(piece.count) + counters.lastUsedRecord;
      counters.entryCount = counters.entryCount + 1.0f;
      if (countEnds) noteReads(piece, first, last);
      encodeMbfSingle(first, to + kFirstRecordOffset);
      encodeMbfSingle(last, to + kLastRecordOffset);
      std::memcpy(to + kCodeOffset, piece.codeAndValues, sizeof piece.codeAndValues);
      entryPending = true;
      pendingFirst = first;
      pendingLast = last;
      pendingPiece = &piece;
      return last;
    };
    auto notePiecesDone = [&](const std::uint8_t* lastPosition) {
      if (lastPosition) {
        std::memcpy(positionWritten, lastPosition, kCoordinateRecordSize);
        wrotePosition = true;
      }
      wroteEntry = true;
      headerPending = header.rewrite;
      headerEntryCount = counters.entryCount;
      headerLastUsedRecord = counters.lastUsedRecord;
    };
    const StagedPiece* piece = staged.pieces.data();
    const StagedPiece* const end = piece + staged.pieces.size();
    while (piece != end) {
      // The pieces from here on whose positions and index records all fall
      // in the blocks held: their positions are one copy, their index records
      // go straight into the block.
      std::uint64_t firstEntry = static_cast<std::uint64_t>(counters.entryCount + 1.0f);
      RecordsWritten done = writeFittingRecords(piece, end, index.heldNext(), index.roomHeld() / kIndexRecordSize,
                                                coordinates.roomHeld(), counters);
      if (done.pieces > 0) {
        index.wroteHeld(done.pieces * kIndexRecordSize);
        coordinates.gather(position, done.length);
        counters = {done.entryCount, done.lastUsedRecord};
        if (countEnds) {
          if (done.emptyLineWork) inHand->complete = false;
          // The pieces' index records lie in one block, and so do the
          // positions of their ends: reading them back reaches each block
          // first at the first of them.
          inHand->readEntry(firstEntry);
          if (done.firstEnd != 0) {
            inHand->readEnd(done.firstEnd);
            inHand->readEnd(done.lastEnd);
            inHand->lastCoordinateRecord = done.lastEnd;
          }
        }
        piece += done.pieces;
        entryPending = true;
        pendingFirst = done.first;
        pendingLast = done.last;
        pendingPiece = piece - 1;
        notePiecesDone(done.lastPositionEnd > 0 ? position + done.lastPositionEnd - kCoordinateRecordSize : nullptr);
        position += done.length;
        continue;
      }
      // Everything before this piece is in place first, the header included.
      coordinates.putGathered();
      index.putGathered();
      putHeader();
      std::size_t pieceLength = std::size_t(piece->count) * kCoordinateRecordSize;
      std::uint8_t record[kIndexRecordSize];
      float last = enterPiece(*piece, record);
      coordinates.writeThrough(position, pieceLength);
      index.writeThrough(record, kIndexRecordSize);
      counters.lastUsedRecord = last;
      position += pieceLength;
      notePiecesDone(pieceLength > 0 ? position - kCoordinateRecordSize : nullptr);
      ++piece;
    }
    coordinates.putGathered();
    index.putGathered();
    putHeader();
    recordEntryWritten();  // before the run's pieces are let go
    if (countEnds) inHand->entries = static_cast<std::uint64_t>(counters.entryCount);
  };
  // The runs' ends are put together by the workers, each run in turn as
  // soon as the one before it is in, into `joined`, which is theirs alone
  // until they are done.
  bool joinEnds = inHand && inHand->complete && inHand->endsFromRuns;
  NodeEnds joined;
  if (joinEnds) joined.counts = std::move(inHand->counts);
  std::mutex joinLock;
  std::condition_variable joinedOne;
  std::size_t nextToJoin = 0;
  auto joinInTurn = [&](std::size_t run, const StagedRun& staged) {
    std::unique_lock<std::mutex> guard(joinLock);
    joinedOne.wait(guard, [&] { return nextToJoin == run; });
    if (!staged.endsInHand) joined.complete = false;
    if (joined.complete) joined.join(staged.ends);
    ++nextToJoin;
    joinedOne.notify_all();
  };
  runInOrder<StagedRun>(
      runs, workers, 2 * std::size_t(workers),
      [&](std::size_t run, StagedRun& staged) {
        startRun(staged);
        stage(runBegin(run), runEnd(run), staged);
        if (joinEnds) joinInTurn(run, staged);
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
        // The ends of runs after this one are in already.
        if (inHand && staged.full && staged.end < runEnd(run)) inHand->complete = false;
        while (staged.full && staged.end < runEnd(run) && !plainFromHere) {
          startRun(rest);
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
          recordEntryWritten();
          std::memcpy(out.index.buffer().data(), entryWritten, kIndexRecordSize);
          plainFromHere = true;
          for (std::uint32_t k = staged.end; k < runEnd(run); ++k) plain(k);
          stagedLast = false;
        }
        return true;
      },
      [&] {
        if (afterStaging) afterStaging();
      });
  if (joinEnds) {
    inHand->counts = std::move(joined.counts);
    if (!joined.complete) inHand->complete = false;
  }
  if (!stagedLast) return;
  // The record buffers as the reads and writes of the records leave them.
  if (lastStaged.readEntry) std::memcpy(in.index.buffer().data(), lastStaged.entryRead, kIndexRecordSize);
  if (lastStaged.readPosition) {
    std::memcpy(in.coordinates.buffer().data(), lastStaged.positionRead, kCoordinateRecordSize);
  }
  recordEntryWritten();
  if (wroteEntry) std::memcpy(out.index.buffer().data(), entryWritten, kIndexRecordSize);
  if (header.rewrite && wroteEntry) {
    out.index.blocks().read(0, {out.index.buffer().data(), 12});
  }
  if (wrotePosition) std::memcpy(out.coordinates.buffer().data(), positionWritten, kCoordinateRecordSize);
}

}  // namespace kestrel
