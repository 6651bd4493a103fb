#include "operations/fragment_line_work.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database/code_class.h"
#include "database/coordinate_file_format.h"
#include "database/entry_appender.h"
#include "database/entry_copier.h"
#include "database/node_file.h"
#include "database/parallel_work.h"
#include "database/record_routines.h"
#include "database/staged_append.h"
#include "operations/fragment_ends.h"
#include "operations/fragment_pieces.h"
#include "operations/node_set.h"

namespace kestrel {

namespace {

constexpr float kFragmentSecondValue = 5;

// The output data base with its header as it stands after the entries
// written so far.
struct Output {
  Output(const DataBaseFiles& files, const DataBaseHead& head) : files(files), head(head) {}
  const DataBaseFiles& files;
  const DataBaseHead& head;  // the input's title and corners
  float entryCount = 0;
  float lastUsedRecord = kLastHeadRecord;

  void writeHeader(HeaderPart part) const {
    kestrel::writeHeader(files, entryCount, kFragmentSecondValue, lastUsedRecord, part, head.title, head.corners);
  }
};

// The positions of the output entry being built, and the fields it takes
// from the input entry it comes from.
struct Piece {
  std::vector<Position> positions;
  EntryRecord source;
};

// Appends the piece as the next output entry, packed after the last record
// used, and rewrites the header alone so that it describes the entries so far.
void writePiece(const Piece& piece, Output& out) {
  auto pieceLength = static_cast<std::int16_t>(piece.positions.size());
  checkAppendedEntryFits(out.entryCount, out.lastUsedRecord, pieceLength);
  out.entryCount = out.entryCount + 1.0f;
  float first = out.lastUsedRecord + 1.0f;
  float last = out.lastUsedRecord + float(pieceLength);
  float record = first;
  for (Position p : piece.positions) {
    writePosition(out.files, record, p);
    record = record + 1.0f;
  }
  writeEntry(out.files, out.entryCount, {first, last, piece.source.code, piece.source.valueA, piece.source.valueB});
  out.lastUsedRecord = last;
  out.writeHeader(HeaderPart::kIndexRecordOnly);
}

// A cut position closes one piece and opens the next; the first position is
// never a cut. After a cut at the last position no one-position piece is left.
// Through the record routines, one position at a time, for any record numbers.
void fragmentEntryThroughRoutines(const DataBaseFiles& in, const EntryRecord& entry, int count, const NodeSet& nodes,
                                  Piece& piece, Output& out) {
  piece.source = entry;
  piece.positions.clear();
  bool cutSeen = false;
  float record = entry.firstRecord;
  for (int j = 1; j <= count; ++j) {
    Position p = readPosition(in, record);
    record = record + 1.0f;
    piece.positions.push_back(p);
    if (j > 1 && nodes.contains(p)) {
      cutSeen = true;
      writePiece(piece, out);
      piece.positions.assign(1, p);
    }
  }
  if (!cutSeen || piece.positions.size() != 1) writePiece(piece, out);
}

// writePiece for the input positions from to from + length - 1 of the entry
// read last, moved through the copier.
void copyPiece(EntryCopier& copier, float from, std::int16_t length, Output& out) {
  checkAppendedEntryFits(out.entryCount, out.lastUsedRecord, length);
  out.entryCount = out.entryCount + 1.0f;
  float first = out.lastUsedRecord + 1.0f;
  float last = out.lastUsedRecord + float(length);
  copier.copyPositions(from, first, length);
  copier.writeEntryOfLastRead(out.entryCount, first, last);
  out.lastUsedRecord = last;
  out.writeHeader(HeaderPart::kIndexRecordOnly);
}

// fragmentEntry for an entry whose positions, and the records its pieces can
// take in the output (at most two a position), are consecutive whole record
// numbers: each piece is a run of input records, found by reading up to the
// next cut, and copied as it is closed, so that the files see the reads and
// writes in the same order.
void fragmentEntryInPlace(EntryCopier& copier, const EntryRecord& entry, std::int16_t count, const NodeSet& nodes,
                          Output& out) {
  auto isCut = [&nodes](Position p) { return nodes.contains(p); };
  auto total = static_cast<std::uint32_t>(count);
  std::uint32_t start = 1;  // the piece being built starts at position `start`
  bool cutSeen = false;
  while (start < total) {
    std::uint32_t found = copier.readPositionsUntil(entry.firstRecord + float(start), total - start, isCut);
    if (found == 0) break;
    std::uint32_t cut = start + found;
    copyPiece(copier, entry.firstRecord + float(start - 1), static_cast<std::int16_t>(cut - start + 1), out);
    cutSeen = true;
    start = cut;
  }
  if (!cutSeen || start != total) {
    copyPiece(copier, entry.firstRecord + float(start - 1), static_cast<std::int16_t>(total - start + 1), out);
  }
}

// An entry with no positions gives no output entry.
void fragmentEntry(const DataBaseFiles& in, EntryCopier& copier, const EntryRecord& entry, const NodeSet& nodes,
                   Piece& piece, Output& out) {
  std::int16_t count = positionCount(entry);
  if (count < 1) return;
  if (consecutiveRecords(entry.firstRecord, count) &&
      consecutiveRecords(out.lastUsedRecord + 1.0f, 2 * std::int32_t{count})) {
    fragmentEntryInPlace(copier, entry, count, nodes, out);
  } else {
    fragmentEntryThroughRoutines(in, entry, count, nodes, piece, out);
    copier.forgetHeld();  // the record routines may have loaded blocks in place of those it saw
  }
}

// ---- Fragmenting in runs ----

constexpr std::uint32_t kEntriesPerRun = 2048;
// Cutting at nodes and counting the pieces' ends costs several times the
// copying of select: it takes twice the threads to keep the writing fed.
constexpr int kStagingThreads = 8;

// The loop over the entries with the pieces of runs of entries cut on several
// threads and written in order (see appendStagedRuns), their ends counted
// into `ends` as they are cut and the blocks reading them back would reach
// recorded in `reached`; false, having done nothing, where it cannot be used.
bool fragmentStaged(const DataBaseFiles& in, float bound, const NodeSet& nodes, Output& out,
                    const std::function<void(std::uint32_t)>& plain, PieceEnds& ends, NodeEnds& reached,
                    const StopToken& stop, OperationReport* progress) {
  if (!(bound < 16777214.0f) || !EntryAppender::open(in, out.files)) return false;
  auto passes = bound >= 1 ? static_cast<std::uint32_t>(bound) : 0u;
  BlockFileReads entries = in.index.blocks().reads();
  BlockFileReads positions = in.coordinates.blocks().reads();
  AppendCounters counters{out.entryCount, out.lastUsedRecord};
  StagedAppendWork work;
  work.passes = passes;
  work.entriesPerRun = kEntriesPerRun;
  work.mostWorkers = kStagingThreads;
  work.header = {true, kFragmentSecondValue};
  work.stage = [&](std::uint32_t begin, std::uint32_t end, StagedRun& run) {
    EndCounts& counts = ends.take();
    stageFragmentPieces(entries, positions, nodes, begin, end, run, &counts);
    ends.give(counts);
  };
  work.plain = [&](std::uint32_t k) {
    ends.spoil();
    out.entryCount = counters.entryCount;
    out.lastUsedRecord = counters.lastUsedRecord;
    plain(k);
    counters = {out.entryCount, out.lastUsedRecord};
  };
  work.inHand = &reached;
  work.afterStaging = [&] { ends.putTogether(); };
  work.stop = stop;
  if (progress) work.written = [progress, passes](std::uint32_t done) { progress->progress(done, passes); };
  appendStagedRuns(in, out.files, work, counters);
  out.entryCount = counters.entryCount;
  out.lastUsedRecord = counters.lastUsedRecord;
  return true;
}

// The node set, while other threads make the memory the fragmenting will
// take fresh: the output's blocks and the end counts of the stagings. Fresh
// memory is cleared and mapped a page at a time, which would otherwise hold
// up the writing and the first stagings.
void makeAhead(NodeSet& nodes, const std::vector<NodeRecord>& inputNodes, const DataBaseFiles& output,
               PieceEnds& ends, float bound) {
  bool oneOutputFile = output.index.sharesFileWith(output.coordinates);
  int counts = bound >= 1 && bound < 16777214.0f ? stagingWorkers(static_cast<std::uint32_t>(bound), kEntriesPerRun, kStagingThreads) : 0;
  runInParallel(3 + counts, [&](int part) {
    if (part == 0) nodes = NodeSet(inputNodes);
    if (part == 1) output.index.blocks().makeBlockMemory();
    if (part == 2 && !oneOutputFile) output.coordinates.blocks().makeBlockMemory();
    if (part >= 3) ends.makeCounts();
  });
}

// The node table of the output made of the ends counted while the pieces
// were cut, where they cover the output; the blocks and record buffers end up
// as the builder's reading leaves them, moved as the writer recorded them or
// else found by reading the files.
class CountedPieceEnds final : public NodeTableWay {
 public:
  CountedPieceEnds(PieceEnds& ends, const NodeEnds& reached) : ends_(ends), reached_(reached) {}
  std::optional<std::vector<NodeRecord>> table(const DataBaseFiles& output, float entryCount) const override {
    std::optional<std::vector<NodeRecord>> nodes = ends_.table();
    if (nodes && (moveBlocksAsRecorded(output, entryCount, reached_) || moveBlocksAsReadBack(output, entryCount))) {
      return nodes;
    }
    return std::nullopt;
  }

 private:
  PieceEnds& ends_;
  const NodeEnds& reached_;
};

}  // namespace

struct Fragmenting::Work {
  Work(const DataBaseFiles& output, const DataBaseHead& head) : out(output, head) { reached.endsFromRuns = false; }
  Output out;
  PieceEnds ends;
  NodeEnds reached;
  bool staged = false;
};

Fragmenting::Fragmenting(const DataBaseFiles& input, const DataBaseFiles& output)
    : input_(input), head_(readHeader(input)), work_(std::make_unique<Work>(output, head_)) {
  work_->out.writeHeader(HeaderPart::kWithTitleAndCorners);
}

Fragmenting::~Fragmenting() = default;

void Fragmenting::fragment(const std::vector<NodeRecord>& inputNodes, StopToken stop) {
  const DataBaseFiles& in = input_;
  Output& out = work_->out;
  PieceEnds& ends = work_->ends;
  // Entries past the end of the index file read as zeros and give nothing.
  float bound = lastHeldEntry(in, head_.header.entryCount);
  NodeSet nodes;
  ends.expect(nodes, inputNodes.size());
  makeAhead(nodes, inputNodes, out.files, ends, bound);
  Piece piece;
  std::optional<EntryCopier> copier;
  auto fragmentEntryAt = [&](float k) {
    if (!copier) copier.emplace(in, out.files);
    EntryRecord entry = copier->readEntry(k);
    if (entry.firstRecord > 0 && isLineWork(entry.code)) fragmentEntry(in, *copier, entry, nodes, piece, out);
  };
  work_->staged = fragmentStaged(
      in, bound, nodes, out, [&](std::uint32_t k) { fragmentEntryAt(float(k)); }, ends, work_->reached, stop,
      progress_);
  if (!work_->staged) forEachUpTo(bound, fragmentEntryAt);
}

std::vector<NodeRecord> Fragmenting::nodeTable() {
  CountedPieceEnds counted(work_->ends, work_->reached);
  return buildNodeTable(work_->out.files, work_->out.entryCount, work_->staged ? &counted : nullptr);
}

float Fragmenting::entryCount() const { return work_->out.entryCount; }

}  // namespace kestrel
