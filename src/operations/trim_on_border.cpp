#include "operations/trim_on_border.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/entry_copier.h"
#include "database/index_file_format.h"
#include "database/parallel_work.h"
#include "database/record_routines.h"
#include "files/random_file.h"
#include "files/windowed_reads.h"
#include "operations/border_polygon.h"
#include "operations/entry_clipping.h"
#include "operations/prepared_border.h"

namespace kestrel {

namespace {

constexpr float kTrimSecondValue = 5;
// The most positions an entry can have: positionCount is a 16-bit integer.
constexpr std::size_t kMostPositions = 32767;

}  // namespace

// The work of one trim: the border in hand, also prepared for its tests, the
// input entry in hand with its positions and pieces, and the output's header
// values, held here until the finish writes them. The arrays are sized once
// for the largest entry, so no entry is refused or cut.
struct TrimWork {
  TrimWork(const DataBaseFiles& in, const DataBaseFiles& out, OperationReport& report)
      : in(in), out(out), report(report), entryPositions(kMostPositions) {
    border.borderX.resize(kMostPositions);
    border.borderY.resize(kMostPositions);
  }

  const DataBaseFiles& in;
  const DataBaseFiles& out;
  OperationReport& report;
  BorderPolygon border;
  std::optional<PreparedBorder> prepared;  // of border, made whenever another border is loaded
  std::optional<EntryClipper> clipper;     // for the entries trimmed on this thread
  std::vector<Position> entryPositions;
  ClippedPieces pieces;
  IndexHeader output{0, kTrimSecondValue, kLastHeadRecord};
};

namespace {

// Writes the pieces as the output's next entries, with the code and values
// of the input entry they come from, and tells of each.
void writePieces(TrimWork& work, const EntryRecord& from, const ClippedPieces::Piece* piece,
                 const ClippedPieces::Piece* end, const Position* positions) {
  IndexHeader& out = work.output;
  for (; piece != end; ++piece) {
    checkAppendedEntryFits(out.entryCount, out.lastUsedRecord, piece->count);
    float first = out.lastUsedRecord + 1.0f;
    for (int i = 1; i <= piece->count; ++i) writePosition(work.out, first + float(i) - 1.0f, positions[i - 1]);
    positions += piece->count;
    float last = float(piece->count) + out.lastUsedRecord;
    out.lastUsedRecord = last;
    out.entryCount = out.entryCount + 1.0f;
    writeEntry(work.out, out.entryCount, {first, last, from.code, from.valueA, from.valueB});
    work.report.trimmed(out.entryCount, piece->cutAtBorder);
  }
}

// Entry e through the record routines.
void trimEntry(TrimWork& work, float e) {
  EntryRecord entry = readEntry(work.in, e);
  if (entry.firstRecord <= 0) return;
  work.report.trimming(e);
  std::int16_t n = positionCount(entry);
  int count = n < 1 ? 0 : n;  // a damaged entry may claim fewer than none
  for (int j = 1; j <= count; ++j) {
    work.entryPositions[j - 1] = readPosition(work.in, entry.firstRecord + float(j) - 1.0f);
  }
  if (count < 1) return;
  work.pieces.clear();
  if (work.clipper->clip(entry.code, work.entryPositions.data(), count, work.pieces)) work.report.polygonNotTrimmed(e);
  const ClippedPieces::Piece* first = work.pieces.pieces.data();
  writePieces(work, entry, first, first + work.pieces.pieces.size(), work.pieces.positions.data());
}

// ---- Trimming in runs ----

// Entries a run clips on a thread of its own, and the positions a run may
// clip before the rest of it is clipped where it is written.
constexpr std::uint32_t kEntriesPerRun = 2048;
constexpr std::size_t kRunPositionsLimit = 1 << 17;

// What a worker made of input entries `begin` up to `end`: for each entry up
// to where it stopped short (one that only the record routines can take, or
// `full`: the positions grew past kRunPositionsLimit), whether it is in use,
// its fields and its pieces.
struct ClippedRun {
  struct Entry {
    bool inUse = false;
    bool polygon = false;
    EntryRecord from;
    std::uint32_t pieces = 0;  // how many of the run's pieces are its own
  };
  std::vector<Entry> entries;
  ClippedPieces pieces;
  std::vector<Position> read;  // the positions of the entry being clipped
  std::vector<std::uint8_t> entryWindow, positionWindow;
  std::uint32_t end = 0;
  bool full = false;
};

void clipRun(const BlockFileReads& entryFile, const BlockFileReads& positionFile, EntryClipper& clipper,
             std::uint32_t begin, std::uint32_t end, ClippedRun& run) {
  WindowedReads entries(entryFile, run.entryWindow, kEntryWindow);
  WindowedReads positions(positionFile, run.positionWindow, kPositionWindow);
  run.entries.clear();
  run.pieces.clear();
  run.full = false;
  run.end = begin;
  for (std::uint32_t e = begin; e < end; ++e) {
    if (run.pieces.positions.size() > kRunPositionsLimit) {
      run.full = true;
      return;
    }
    const std::uint8_t* record = entries.at(std::uint64_t(e) * kIndexRecordSize, kIndexRecordSize);
    if (!record) return;
    ClippedRun::Entry entry;
    entry.from = {decodeMbfSingle(record + kFirstRecordOffset), decodeMbfSingle(record + kLastRecordOffset),
                  decodeMbfSingle(record + kCodeOffset), decodeMbfSingle(record + kValueAOffset),
                  decodeMbfSingle(record + kValueBOffset)};
    entry.inUse = entry.from.firstRecord > 0;
    if (entry.inUse) {
      std::optional<std::int16_t> held = positionCountIfHeld(entry.from);
      if (!held) return;
      int count = *held < 1 ? 0 : *held;
      if (count > 0) {
        if (!consecutiveRecords(entry.from.firstRecord, count)) return;
        std::uint64_t at =
            RandomFile::offsetOfRecord(static_cast<std::uint32_t>(entry.from.firstRecord), kCoordinateRecordSize);
        const std::uint8_t* bytes = positions.at(at, std::size_t(count) * kCoordinateRecordSize);
        if (!bytes) return;
        run.read.resize(std::size_t(count));
        for (int j = 0; j < count; ++j) run.read[std::size_t(j)] = decodePosition(bytes + j * kCoordinateRecordSize);
        std::size_t before = run.pieces.pieces.size();
        entry.polygon = clipper.clip(entry.from.code, run.read.data(), count, run.pieces);
        entry.pieces = static_cast<std::uint32_t>(run.pieces.pieces.size() - before);
      }
    }
    run.entries.push_back(entry);
    run.end = e + 1;
  }
}

// The entries of a run written and told in order.
void writeRun(TrimWork& work, std::uint32_t begin, const ClippedRun& run) {
  const ClippedPieces::Piece* piece = run.pieces.pieces.data();
  const Position* positions = run.pieces.positions.data();
  for (std::uint32_t e = begin; e < run.end; ++e) {
    const ClippedRun::Entry& entry = run.entries[e - begin];
    if (!entry.inUse) continue;
    work.report.trimming(float(e));
    if (entry.polygon) work.report.polygonNotTrimmed(float(e));
    writePieces(work, entry.from, piece, piece + entry.pieces, positions);
    for (std::uint32_t i = 0; i < entry.pieces; ++i) positions += piece[i].count;
    piece += entry.pieces;
  }
}

// The loop over the input's entries against the border in hand, with runs
// of entries clipped on several threads from the input read into their own
// memory and written here in order, each record through the record routines
// as the loop writes it. False, having done nothing, where this cannot be used.
bool trimEntriesInRuns(TrimWork& work, float bound, const StopToken& stop) {
  if (!(bound < 16777214.0f) || !fourDistinctFiles(work.in, work.out)) return false;
  auto passes = bound >= 1 ? static_cast<std::uint32_t>(bound) : 0u;
  BlockFileReads entries = work.in.index.blocks().reads();
  BlockFileReads positions = work.in.coordinates.blocks().reads();
  std::size_t runs = (std::size_t(passes) + kEntriesPerRun - 1) / kEntriesPerRun;
  auto runBegin = [](std::size_t run) { return static_cast<std::uint32_t>(1 + run * kEntriesPerRun); };
  auto runEnd = [&](std::size_t run) { return std::min<std::uint32_t>(runBegin(run) + kEntriesPerRun, passes + 1); };
  int workers = partsFor(passes, kEntriesPerRun);
  // A clipper for each slot, since each keeps the position it tested last.
  std::vector<EntryClipper> clippers(2 * std::size_t(workers), EntryClipper(*work.prepared, work.border.box));
  ClippedRun rest;
  runInOrder<ClippedRun>(
      runs, workers, clippers.size(),
      [&](std::size_t run, ClippedRun& clipped) {
        clipRun(entries, positions, clippers[run % clippers.size()], runBegin(run), runEnd(run), clipped);
      },
      [&](std::size_t run, ClippedRun& clipped) {
        stop.check();  // as loading the input's blocks would, every so often
        writeRun(work, runBegin(run), clipped);
        std::uint32_t end = runEnd(run);
        // A run that clipped too many positions goes on here, in parts.
        for (std::uint32_t at = clipped.end; clipped.full && at < end; at = rest.end) {
          clipRun(entries, positions, *work.clipper, at, end, rest);
          writeRun(work, at, rest);
          if (!rest.full) {
            for (std::uint32_t e = rest.end; e < end; ++e) trimEntry(work, float(e));
            return true;
          }
        }
        if (!clipped.full) {
          for (std::uint32_t e = clipped.end; e < end; ++e) trimEntry(work, float(e));
        }
        return true;
      });
  return true;
}

float singleIn(RandomFile& file, std::size_t offset) { return decodeMbfSingle(file.buffer().data() + offset); }

// A border whose coordinates' squares a single cannot hold would make every
// border test's arithmetic overflow, and the trim keep nothing. The report
// says "Overflow", as for every overflow; a caller reads which border entry.
void refuseHugeBorder(const BorderPolygon& border, float k) {
  for (int i = 0; i < border.vertexCount; ++i) {
    if (std::max(mbfExponentOf(border.borderX[i]), mbfExponentOf(border.borderY[i])) >= kMbfSquareOverflowExponent) {
      raiseFileError(kOverflow, {}, "Overflow in border entry " + std::to_string(static_cast<std::uint32_t>(k)));
    }
  }
}

// Loads border entry k with its box. An entry whose firstRecord is 0 or less
// is passed over, as every operation passes over such entries, so record 0 is
// never asked for.
bool loadBorder(TrimWork& work, const DataBaseFiles& borders, float k) {
  RandomFile& index = borders.index;
  index.get(k + 1.0f);
  EntryRecord entry{singleIn(index, kFirstRecordOffset), singleIn(index, kLastRecordOffset)};
  if (entry.firstRecord <= 0) return false;
  std::int16_t n = positionCount(entry);
  BorderPolygon& border = work.border;
  border.box = BorderBox{};
  RandomFile& coordinates = borders.coordinates;
  for (int i = 1; i <= n; ++i) {
    coordinates.get(entry.firstRecord + float(i) - 1.0f);
    Position vertex = decodePosition(coordinates.buffer().data());
    border.borderX[i - 1] = vertex.x;
    border.borderY[i - 1] = vertex.y;
    foldIntoBorderBox(border.box, vertex.x, vertex.y);
  }
  border.vertexCount = n;
  refuseHugeBorder(border, k);
  work.clipper.reset();
  work.prepared.emplace(border);
  work.clipper.emplace(*work.prepared, border.box);
  return true;
}

// The border entries to go through. Those past the end of the index read as
// zeros and are passed over.
float borderEntries(const DataBaseFiles& borders) {
  borders.index.get(1);
  return lastHeldEntry(borders, singleIn(borders.index, kEntryCountOffset));
}

}  // namespace

Trim::Trim(const DataBaseFiles& input, const DataBaseFiles& output, OperationReport& report)
    : head_(readHeader(input)), work_(std::make_unique<TrimWork>(input, output, report)) {
  writeHeader(work_->out, work_->output, HeaderPart::kWithTitleAndCorners, head_.title, head_.corners);
}

Trim::~Trim() = default;

void Trim::trimOn(const DataBaseFiles& borders, StopToken stop) {
  TrimWork& work = *work_;
  forEachUpTo(borderEntries(borders), [&](float k) {
    if (!loadBorder(work, borders, k)) return;
    float bound = lastHeldEntry(work.in, head_.header.entryCount);
    if (!trimEntriesInRuns(work, bound, stop)) forEachUpTo(bound, [&](float e) { trimEntry(work, e); });
  });
  writeHeader(work.out, work.output, HeaderPart::kWithTitleAndCorners, head_.title, head_.corners);
}

void Trim::trimOnRecordByRecord(const DataBaseFiles& borders) {
  TrimWork& work = *work_;
  forEachUpTo(borderEntries(borders), [&](float k) {
    if (!loadBorder(work, borders, k)) return;
    forEachUpTo(lastHeldEntry(work.in, head_.header.entryCount), [&](float e) { trimEntry(work, e); });
  });
  writeHeader(work.out, work.output, HeaderPart::kWithTitleAndCorners, head_.title, head_.corners);
}

std::vector<NodeRecord> Trim::nodeTable() const { return buildNodeTable(work_->out, work_->output.entryCount); }

float Trim::entryCount() const { return work_->output.entryCount; }

}  // namespace kestrel
