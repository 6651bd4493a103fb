#include "database/staged_append.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/data_base.h"
#include "database/index_file_format.h"
#include "database/parallel_work.h"
#include "database/record_routines.h"
#include "database/sequential_writer.h"
#include "files/random_file.h"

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

// The runs of input entries 1 to `passes`. The first runs are shorter, so
// that writing starts soon after the workers do: a sixteenth, an eighth, a
// quarter and a half of entriesPerRun, then entriesPerRun each.
class RunPlan {
 public:
  RunPlan(std::uint32_t passes, std::uint32_t entriesPerRun) : passes_(passes), entriesPerRun_(entriesPerRun) {
    begins_[0] = 1;
    for (std::size_t run = 0; run < kRampRuns; ++run) {
      begins_[run + 1] = begins_[run] + std::max<std::uint64_t>(entriesPerRun >> (kRampRuns - run), 1);
    }
    while (begin64(runs_) <= passes) ++runs_;
  }
  std::size_t runs() const { return runs_; }
  std::uint32_t begin(std::size_t run) const { return static_cast<std::uint32_t>(begin64(run)); }
  std::uint32_t end(std::size_t run) const {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(begin64(run + 1), std::uint64_t(passes_) + 1));
  }

 private:
  static constexpr std::size_t kRampRuns = 4;
  std::uint64_t begin64(std::size_t run) const {
    if (run <= kRampRuns) return begins_[run];
    return begins_[kRampRuns] + std::uint64_t(run - kRampRuns) * entriesPerRun_;
  }

  std::uint32_t passes_;
  std::uint32_t entriesPerRun_;
  std::uint64_t begins_[kRampRuns + 1] = {};
  std::size_t runs_ = 0;
};

// The index record of the output entry written last: its record numbers
// and its piece, made into bytes only where they are needed.
class PendingEntry {
 public:
  void set(float first, float last, const StagedPiece* piece) {
    pending_ = true;
    first_ = first;
    last_ = last;
    piece_ = piece;
  }
  // Into `written`, before the piece it points to is let go.
  void putIn(LastEntryRecord& written) {
    if (!pending_) return;
    encodeMbfSingle(first_, written.bytes.data() + kFirstRecordOffset);
    encodeMbfSingle(last_, written.bytes.data() + kLastRecordOffset);
    std::memcpy(written.bytes.data() + kCodeOffset, piece_->codeAndValues, sizeof piece_->codeAndValues);
    pending_ = false;
  }

 private:
  bool pending_ = false;
  float first_ = 0, last_ = 0;
  const StagedPiece* piece_ = nullptr;
};

// What the writing of runs keeps from run to run: the counters, the entry
// written last and the records written last.
struct WrittenSoFar {
  AppendCounters& counters;
  PendingEntry pending;
  LastRecords last;  // of the output: entryWritten (once pending is put in) and positionWritten
};

// Writes the pieces of one run in order, after those written before.
class RunWriter {
 public:
  RunWriter(const DataBaseFiles& out, HeaderAfterPieces header, NodeEnds* inHand, WrittenSoFar& written)
      : out_(out), header_(header), written_(written), counters_(written.counters),
        inHand_(inHand && inHand->complete ? inHand : nullptr),
        coordinates_(out.coordinates.blocks(),
                     RandomFile::offsetOfRecord(static_cast<std::uint32_t>(counters_.lastUsedRecord + 1.0f),
                                                kCoordinateRecordSize)),
        index_(out.index.blocks(), RandomFile::offsetOfRecord(static_cast<std::uint32_t>(counters_.entryCount + 2.0f),
                                                              kIndexRecordSize)) {}

  void write(const StagedRun& staged) {
    position_ = staged.positions.data();
    const StagedPiece* piece = staged.pieces.data();
    const StagedPiece* const end = piece + staged.pieces.size();
    while (piece != end) piece = writeHeld(piece, end) ? piece + held_ : writeThrough(piece);
    putEverything();
    written_.pending.putIn(written_.last.entryWritten);  // before the run's pieces are let go
    if (inHand_) inHand_->entries = static_cast<std::uint64_t>(counters_.entryCount);
  }

 private:
  // The pieces from `piece` on whose positions and index records all fall in
  // the blocks held: their positions are one copy, their index records go
  // straight into the block. False when not even the first of them does.
  bool writeHeld(const StagedPiece* piece, const StagedPiece* end) {
    std::uint64_t firstEntry = static_cast<std::uint64_t>(counters_.entryCount + 1.0f);
    RecordsWritten done = writeFittingRecords(piece, end, index_.heldNext(), index_.roomHeld() / kIndexRecordSize,
                                              coordinates_.roomHeld(), counters_);
    held_ = done.pieces;
    if (done.pieces == 0) return false;
    index_.wroteHeld(done.pieces * kIndexRecordSize);
    coordinates_.gather(position_, done.length);
    counters_ = {done.entryCount, done.lastUsedRecord};
    if (inHand_) noteReadsOfHeld(done, firstEntry);
    written_.pending.set(done.first, done.last, piece + done.pieces - 1);
    notePiecesDone(done.lastPositionEnd > 0 ? position_ + done.lastPositionEnd - kCoordinateRecordSize : nullptr);
    position_ += done.length;
    return true;
  }

  // The pieces' index records lie in one block, and so do the positions of
  // their ends: reading them back reaches each block first at the first of them.
  void noteReadsOfHeld(const RecordsWritten& done, std::uint64_t firstEntry) {
    if (done.emptyLineWork) inHand_->complete = false;
    inHand_->readEntry(firstEntry);
    if (done.firstEnd != 0) {
      inHand_->readEnd(done.firstEnd);
      inHand_->readEnd(done.lastEnd);
      inHand_->lastCoordinateRecord = done.lastEnd;
    }
  }

  // One piece that reaches a block not held: everything before it in place
  // first, the header included, then the piece through the blocks' writes.
  const StagedPiece* writeThrough(const StagedPiece* piece) {
    putEverything();
    std::size_t pieceLength = std::size_t(piece->count) * kCoordinateRecordSize;
    std::uint8_t record[kIndexRecordSize];
    float last = enterPiece(*piece, record);
    coordinates_.writeThrough(position_, pieceLength);
    index_.writeThrough(record, kIndexRecordSize);
    counters_.lastUsedRecord = last;
    position_ += pieceLength;
    notePiecesDone(pieceLength > 0 ? position_ - kCoordinateRecordSize : nullptr);
    return piece + 1;
  }

  // Writes the index record of one piece at `to` and counts the entry;
  // gives its last record, the lastUsedRecord once its positions are written.
  float enterPiece(const StagedPiece& piece, std::uint8_t* to) {
    float first = counters_.lastUsedRecord + 1.0f;
    float last = float(piece.count) + counters_.lastUsedRecord;
    counters_.entryCount = counters_.entryCount + 1.0f;
    if (inHand_) noteReads(piece, first, last);
    encodeMbfSingle(first, to + kFirstRecordOffset);
    encodeMbfSingle(last, to + kLastRecordOffset);
    std::memcpy(to + kCodeOffset, piece.codeAndValues, sizeof piece.codeAndValues);
    written_.pending.set(first, last, &piece);
    return last;
  }

  // What reading the piece's entry back, and the records of its ends, would reach.
  void noteReads(const StagedPiece& piece, float first, float last) {
    inHand_->readEntry(static_cast<std::uint64_t>(counters_.entryCount));
    if (!piece.lineWork) return;
    if (piece.count == 0) inHand_->complete = false;
    inHand_->lastCoordinateRecord = last;
    inHand_->readEnd(first);
    inHand_->readEnd(last);
  }

  void notePiecesDone(const std::uint8_t* lastPosition) {
    if (lastPosition) written_.last.positionWritten.note(lastPosition);
    written_.last.entryWritten.moved = true;
    headerPending_ = header_.rewrite;
    headerEntryCount_ = counters_.entryCount;
    headerLastUsedRecord_ = counters_.lastUsedRecord;
  }

  void putEverything() {
    coordinates_.putGathered();
    index_.putGathered();
    putHeader();
  }

  // The header after the last piece written, put before a block is loaded
  // or written out and at the end: until then it lives in block 0 of the
  // index file, which stays held, so only the last one can be seen.
  void putHeader() {
    if (!headerPending_) return;
    written_.pending.putIn(written_.last.entryWritten);
    std::uint8_t headerRecord[kIndexRecordSize];
    encodeMbfSingle(headerEntryCount_, headerRecord + kEntryCountOffset);
    encodeMbfSingle(header_.secondValue, headerRecord + kSecondValueOffset);
    encodeMbfSingle(headerLastUsedRecord_, headerRecord + kLastUsedRecordOffset);
    std::memcpy(headerRecord + 12, written_.last.entryWritten.bytes.data() + 12, 8);  // what the record buffer held
    out_.index.blocks().write(0, headerRecord);
    headerPending_ = false;
  }

  const DataBaseFiles& out_;
  HeaderAfterPieces header_;
  WrittenSoFar& written_;
  AppendCounters& counters_;
  NodeEnds* inHand_;  // where the ends are in hand and counted
  SequentialWriter coordinates_;
  SequentialWriter index_;
  const std::uint8_t* position_ = nullptr;  // the positions of the next piece
  std::size_t held_ = 0;                     // the pieces the last writeHeld wrote
  bool headerPending_ = false;
  float headerEntryCount_ = 0, headerLastUsedRecord_ = 0;  // after the last piece written
};

class StagedAppend {
 public:
  StagedAppend(const DataBaseFiles& in, const DataBaseFiles& out, const StagedAppendWork& work,
               AppendCounters& counters)
      : in_(in), out_(out), work_(work), plan_(work.passes, work.entriesPerRun), written_{counters, {}, {}},
        joinEnds_(work.inHand && work.inHand->complete && work.inHand->endsFromRuns) {}

  void run() {
    if (work_.passes == 0) return;
    if (joinEnds_) joined_.counts = std::move(work_.inHand->counts);
    int workers = stagingWorkers(work_.passes, work_.entriesPerRun, work_.mostWorkers);
    InOrderSteps<StagedRun> steps;
    if (joinEnds_) steps.inOrder = [this](std::size_t, StagedRun& staged) { joinEndsOf(staged); };
    if (work_.afterStaging) steps.afterProducing = work_.afterStaging;
    runInOrder<StagedRun>(
        plan_.runs(), workers, 2 * std::size_t(workers),
        [this](std::size_t run, StagedRun& staged) { stageRun(run, staged); },
        [this](std::size_t run, StagedRun& staged) { return writeRun(run, staged); }, steps);
    if (joinEnds_) {
      work_.inHand->counts = std::move(joined_.counts);
      if (!joined_.complete) work_.inHand->complete = false;
    }
    if (stagedLast_) leaveBuffers();
  }

 private:
  void stageRun(std::size_t run, StagedRun& staged) const {
    startRun(staged);
    work_.stage(plan_.begin(run), plan_.end(run), staged);
  }

  static void startRun(StagedRun& run) {
    run.positions.clear();
    run.pieces.clear();
    run.entryRead.moved = run.positionRead.moved = false;
    run.full = false;
    run.ends = OrderedCounts();
    run.endsInHand = true;
  }

  // The runs' ends put together in order, by the workers, into `joined_`,
  // which is theirs alone until the run is over.
  void joinEndsOf(const StagedRun& staged) {
    if (!staged.endsInHand) joined_.complete = false;
    if (joined_.complete) joined_.join(staged.ends);
  }

  bool writeRun(std::size_t run, StagedRun& staged) {
    bool goOn = writeRunOf(run, staged);
    if (work_.written) work_.written(plan_.end(run) - 1);
    return goOn;
  }

  bool writeRunOf(std::size_t run, StagedRun& staged) {
    work_.stop.check();  // as loading the input's blocks would, every so often
    if (plainFromHere_ || !fitsSingles(staged)) return writePlain(plan_.begin(run), plan_.end(run));
    writeStaged(staged);
    writeRestOf(run, staged);
    keepReads(staged);
    stagedLast_ = true;
    if (staged.end < plan_.end(run)) {
      // The record routines take it from the entry the run stopped at, to the end.
      written_.pending.putIn(written_.last.entryWritten);
      std::memcpy(out_.index.buffer().data(), written_.last.entryWritten.bytes.data(), kIndexRecordSize);
      writePlain(staged.end, plan_.end(run));
    }
    return true;
  }

  // A run whose positions grew too large goes on here, in parts.
  void writeRestOf(std::size_t run, StagedRun& staged) {
    std::uint32_t end = plan_.end(run);
    // The ends of runs after this one are in already.
    if (work_.inHand && staged.full && staged.end < end) work_.inHand->complete = false;
    StagedRun rest;
    while (staged.full && staged.end < end && !plainFromHere_) {
      startRun(rest);
      work_.stage(staged.end, end, rest);
      if (!fitsSingles(rest)) break;
      writeStaged(rest);
      keepReads(rest);
      staged.end = rest.end;
      staged.full = rest.full;
    }
  }

  // Entries from `begin` up to `end` through the record routines, and every
  // entry after them too.
  bool writePlain(std::uint32_t begin, std::uint32_t end) {
    plainFromHere_ = true;
    if (work_.inHand && begin < end) work_.inHand->complete = false;  // their ends are not in hand
    for (std::uint32_t k = begin; k < end; ++k) work_.plain(k);
    stagedLast_ = false;
    return true;
  }

  // Every record number of the run's output is a whole single below 2^24.
  bool fitsSingles(const StagedRun& staged) const {
    const AppendCounters& counters = written_.counters;
    std::uint64_t positionsOfRun = staged.positions.size() / kCoordinateRecordSize;
    return double(counters.lastUsedRecord) + double(positionsOfRun) + 2.0 < kLastExactRecord &&
           double(counters.entryCount) + double(staged.pieces.size()) + 2.0 < kLastExactRecord &&
           isWholeRecordNumber(counters.lastUsedRecord + 1.0f) && isWholeRecordNumber(counters.entryCount + 2.0f);
  }

  void writeStaged(const StagedRun& staged) {
    RunWriter(out_, work_.header, work_.inHand, written_).write(staged);
  }

  void keepReads(const StagedRun& staged) {
    if (staged.entryRead.moved) read_.entryRead = staged.entryRead;
    if (staged.positionRead.moved) read_.positionRead = staged.positionRead;
  }

  // The record buffers as the reads and writes of the records leave them.
  void leaveBuffers() {
    written_.pending.putIn(written_.last.entryWritten);
    LastRecords last = written_.last;
    last.entryRead = read_.entryRead;
    last.positionRead = read_.positionRead;
    last.leaveIn(in_, out_);
    if (work_.header.rewrite && last.entryWritten.moved) out_.index.blocks().read(0, {out_.index.buffer().data(), 12});
  }

  const DataBaseFiles& in_;
  const DataBaseFiles& out_;
  const StagedAppendWork& work_;
  const RunPlan plan_;
  WrittenSoFar written_;
  LastRecords read_;        // of the input: entryRead and positionRead of the runs written
  bool plainFromHere_ = false;  // the rest goes to the record routines
  bool stagedLast_ = false;     // the last entry done came from a run, not from `plain`
  bool joinEnds_;
  NodeEnds joined_;
};

}  // namespace

void appendStagedRuns(const DataBaseFiles& in, const DataBaseFiles& out, const StagedAppendWork& work,
                      AppendCounters& counters) {
  StagedAppend(in, out, work, counters).run();
}

}  // namespace kestrel
