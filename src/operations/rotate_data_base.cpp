// Menu choice 4: writes a copy of a data base, record for record, with every
// corner, position and node turned about the origin.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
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
#include "database/sequential_writer.h"
#include "operations/progress_behind.h"
#include "operations/operations.h"
#include "operations/rotate_position.h"
#include "prompts/data_base_prompts.h"
#include "prompts/node_files.h"
#include "textio/console/keyboard.h"
#include "textio/console/screen_control.h"
#include "textio/console/screen_print.h"
#include "textio/errors/run_error.h"
#include "textio/files/block_file.h"
#include "textio/format/print.h"

namespace kestrel {

namespace {

// The double nearest to 0.01745329, a little below pi / 180: a turn of 360
// degrees falls short of a full circle.
constexpr double kRadiansPerDegree = 0.01745329;

constexpr int kProgressRow = 25;

// One sine and one cosine serve the whole run, so that a node and a line end
// that are equal before the turn are equal after it.
struct Turn {
  float sine = 0;
  float cosine = 1;
};

Turn turnOf(float degrees) {
  float radians = static_cast<float>(double(degrees) * kRadiansPerDegree);
  return {static_cast<float>(std::sin(double(radians))), static_cast<float>(std::cos(double(radians)))};
}

void placeProgress() { moveCursor(kProgressRow, 1); }

void showProgress(float k) {
  placeProgress();
  printItem(screenTarget(), k, Separator::kSemicolon);
}

// showProgress for the loop in runs: a whole number below 10^7, as every
// entry number there is, prints as a blank, its digits and a blank, and at
// column 1 the print rules add nothing; other numbers take printItem.
void showProgressNumber(float k) {
  if (!(k >= 1.0f && k < 1e7f && k == std::trunc(k))) {
    showProgress(k);
    return;
  }
  placeProgress();
  char text[12];
  char* end = text + sizeof text;
  char* at = end;
  *--at = ' ';
  for (auto value = static_cast<std::uint32_t>(k); value != 0; value /= 10) *--at = static_cast<char>('0' + value % 10);
  *--at = ' ';
  screenTarget().put(std::string_view(at, static_cast<std::size_t>(end - at)));
}

// Entry k keeps its number and its five fields; its positions are read from
// record |firstRecord| onward and written to the same record numbers.
void rotateEntry(const DataBasePair& bases, float k, const Turn& turn) {
  const DataBaseFiles& in = bases.input.files;
  const DataBaseFiles& out = bases.output.files;
  EntryRecord entry = readEntry(in, k);
  std::int16_t count = positionCount(entry);
  float record = std::fabs(entry.firstRecord);
  for (int j = 1; j <= count; ++j) {
    Position p = readPosition(in, record);
    rotatePosition(p.x, p.y, turn.sine, turn.cosine);
    writePosition(out, record, p);
    record = record + 1.0f;
  }
  writeEntry(out, k, entry);
}

// ---- Rotating in runs ----

// Entries a run rotated on a thread of its own, and the bytes of positions a
// run may grow to before the rest of it is rotated where it is written.
constexpr std::uint32_t kEntriesPerRun = 2048;
constexpr std::size_t kRunBytesLimit = 1 << 20;

// One entry as a run holds it: its index record as read, and its positions
// rotated and encoded, from `from` on in the run's bytes. Not rotated when
// only the record routines can say what happens (a position count out of
// range, record numbers that are no whole numbers below 2^24).
struct RotatedEntry {
  std::uint8_t record[kIndexRecordSize];
  bool rotated = false;
  std::int16_t count = 0;
  std::uint32_t firstRecord = 0;  // |firstRecord|
  std::size_t from = 0;
  std::int32_t encoded = 0;       // positions encoded; fewer than count when one cannot be (Overflow)
  float unwritable = 0;           // the coordinate that cannot be written
  std::uint8_t lastRead[kCoordinateRecordSize] = {};  // the input record of the last position encoded
};

struct RotatedRun {
  std::vector<RotatedEntry> entries;
  std::vector<std::uint8_t> bytes;
};

// Writes IEEE single `value` as MBF into `to` unless it cannot be written.
bool encodeIfWritable(float value, std::uint8_t* to) {
  std::uint32_t exponent = (std::bit_cast<std::uint32_t>(value) >> 23) & 0xFFu;
  if (exponent >= 254) return false;
  encodeMbfSingle(value, to);
  return true;
}

void rotateEntryInRun(const BlockFileView& positions, const Turn& turn, RotatedEntry& entry,
                      std::vector<std::uint8_t>& bytes) {
  float firstRecord = decodeMbfSingle(entry.record + kFirstRecordOffset);
  float lastRecord = decodeMbfSingle(entry.record + kLastRecordOffset);
  std::optional<std::int16_t> held = positionCountIfHeld({firstRecord, lastRecord});
  if (!held) return;
  entry.count = *held;
  float start = std::fabs(firstRecord);
  if (entry.count > 0 && !consecutiveRecords(start, entry.count)) return;
  entry.rotated = true;
  entry.from = bytes.size();
  if (entry.count <= 0) return;
  entry.firstRecord = static_cast<std::uint32_t>(start);
  std::uint64_t offset = RandomFile::offsetOfRecord(entry.firstRecord, kCoordinateRecordSize);
  std::uint8_t spare[kCoordinateRecordSize];
  bytes.resize(entry.from + std::size_t(entry.count) * kCoordinateRecordSize);
  std::uint8_t* to = bytes.data() + entry.from;
  for (int j = 0; j < entry.count; ++j, offset += kCoordinateRecordSize, to += kCoordinateRecordSize) {
    const std::uint8_t* read = positions.recordAt(offset, kCoordinateRecordSize, spare);
    Position p = decodePosition(read);
    rotatePosition(p.x, p.y, turn.sine, turn.cosine);
    if (!encodeIfWritable(p.x, to)) {
      entry.unwritable = p.x;
      return;
    }
    if (!encodeIfWritable(p.y, to + 4)) {
      entry.unwritable = p.y;
      return;
    }
    entry.encoded = j + 1;
    std::memcpy(entry.lastRead, read, kCoordinateRecordSize);
  }
}

// Fills `run`, which may hold the memory of an earlier run.
void rotateRun(const BlockFileView& entries, const BlockFileView& positions, const Turn& turn, std::uint32_t begin,
               std::uint32_t end, RotatedRun& run) {
  run.entries.assign(end - begin, RotatedEntry{});
  run.bytes.clear();
  std::uint8_t spare[kIndexRecordSize];
  for (std::uint32_t k = begin; k < end; ++k) {
    RotatedEntry& entry = run.entries[k - begin];
    std::memcpy(entry.record, entries.recordAt(std::uint64_t(k) * kIndexRecordSize, kIndexRecordSize, spare),
                kIndexRecordSize);
    if (run.bytes.size() <= kRunBytesLimit) rotateEntryInRun(positions, turn, entry, run.bytes);
  }
}

// The record buffers as the last reads and writes of the loop leave them.
struct LastRecords {
  std::uint8_t entryRead[kIndexRecordSize];
  std::uint8_t positionRead[kCoordinateRecordSize];
  std::uint8_t positionWritten[kCoordinateRecordSize];
  bool entry = false;
  bool position = false;
};

// The output as the loop writes it: index records one after the other, and
// positions one after the other while entries follow each other in the
// coordinate file.
struct RotatedOutput {
  explicit RotatedOutput(const DataBaseFiles& out) : positions(out.coordinates.blocks(), 0), entries(out.index.blocks(), 0) {}
  SequentialWriter positions;
  SequentialWriter entries;
  void putGathered() {
    positions.putGathered();
    entries.putGathered();
  }
};

// Entry k from its run: its positions and then its index record written, as
// rotateEntry writes them.
void writeRotated(RotatedOutput& output, std::uint32_t k, const RotatedEntry& entry,
                  const std::vector<std::uint8_t>& bytes, LastRecords& last) {
  std::memcpy(last.entryRead, entry.record, kIndexRecordSize);
  last.entry = true;
  std::uint8_t record[kIndexRecordSize];
  copyMbfSingles<kIndexRecordSize / 4>(entry.record, record);
  std::uint64_t indexOffset = RandomFile::offsetOfRecord(k + 1, kIndexRecordSize);
  if (output.entries.at() != indexOffset) output.entries.moveTo(indexOffset);
  std::size_t length = std::size_t(entry.encoded) * kCoordinateRecordSize;
  const std::uint8_t* encoded = bytes.data() + entry.from;
  if (entry.encoded > 0) {
    std::uint64_t offset = RandomFile::offsetOfRecord(entry.firstRecord, kCoordinateRecordSize);
    if (output.positions.at() != offset) output.positions.moveTo(offset);
    std::memcpy(last.positionRead, entry.lastRead, kCoordinateRecordSize);
    std::memcpy(last.positionWritten, encoded + length - kCoordinateRecordSize, kCoordinateRecordSize);
    last.position = true;
  }
  bool whole = entry.encoded >= entry.count;  // a count of 0 or less encodes nothing
  if ((length == 0 || output.positions.fitsHeld(length)) && (!whole || output.entries.fitsHeld(kIndexRecordSize))) {
    if (length > 0) output.positions.gather(encoded, length);
    if (whole) output.entries.gather(record, kIndexRecordSize);
  } else {
    output.putGathered();
    if (length > 0) output.positions.writeThrough(encoded, length);
    if (whole) output.entries.writeThrough(record, kIndexRecordSize);
  }
  if (!whole) {
    output.putGathered();
    std::uint8_t ignored[4];
    encodeMbfSingle(entry.unwritable, ignored);  // raises Overflow, as writePosition does
  }
}

void setBuffers(const DataBasePair& bases, const LastRecords& last, const std::uint8_t* entryWritten) {
  if (last.entry) {
    std::memcpy(bases.input.files.index.buffer().data(), last.entryRead, kIndexRecordSize);
    copyMbfSingles<kIndexRecordSize / 4>(entryWritten, bases.output.files.index.buffer().data());
  }
  if (last.position) {
    std::memcpy(bases.input.files.coordinates.buffer().data(), last.positionRead, kCoordinateRecordSize);
    std::memcpy(bases.output.files.coordinates.buffer().data(), last.positionWritten, kCoordinateRecordSize);
  }
}

bool distinctFiles(const DataBasePair& bases) {
  const RandomFile* all[] = {&bases.input.files.index, &bases.input.files.coordinates, &bases.output.files.index,
                             &bases.output.files.coordinates};
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 4; ++j) {
      if (all[i]->sharesFileWith(*all[j])) return false;
    }
  }
  return bases.input.files.index.recordLength() == kIndexRecordSize &&
         bases.input.files.coordinates.recordLength() == kCoordinateRecordSize &&
         bases.output.files.index.recordLength() == kIndexRecordSize &&
         bases.output.files.coordinates.recordLength() == kCoordinateRecordSize;
}

// The loop over the entries with the positions of runs of entries rotated on
// several threads from views of the input and the entry numbers shown on a
// thread of their own, the blocks of the output loaded and written out just
// where rotateEntry would do it. False, having done nothing, where this
// cannot be used.
bool rotateEntriesInRuns(const DataBasePair& bases, float entryCount, const Turn& turn) {
  if (!(entryCount < 16777214.0f) || !distinctFiles(bases)) return false;
  auto passes = entryCount >= 1 ? static_cast<std::uint32_t>(entryCount) : 0u;
  if (passes == 0) return true;
  BlockFileView entries = bases.input.files.index.blocks().view();
  BlockFileView positions = bases.input.files.coordinates.blocks().view();
  std::size_t runs = (std::size_t(passes) + kEntriesPerRun - 1) / kEntriesPerRun;
  auto runBegin = [](std::size_t run) { return static_cast<std::uint32_t>(1 + run * kEntriesPerRun); };
  auto runEnd = [&](std::size_t run) { return std::min<std::uint32_t>(runBegin(run) + kEntriesPerRun, passes + 1); };
  int workers = partsFor(passes, kEntriesPerRun);
  LastRecords last;
  std::uint8_t entryWritten[kIndexRecordSize] = {};
  ProgressBehind progress(showProgressNumber, placeProgress, passes);
  std::vector<std::uint8_t> single;  // positions of one entry turned here
  RotatedOutput output(bases.output.files);
  std::uint32_t k = 1;
  try {
    runInOrder<RotatedRun>(
        runs, workers, 2 * std::size_t(workers),
        [&](std::size_t run, RotatedRun& rotated) {
          rotateRun(entries, positions, turn, runBegin(run), runEnd(run), rotated);
        },
        [&](std::size_t run, RotatedRun& rotated) {
          for (k = runBegin(run); k < runEnd(run); ++k) {
            if (progress.interrupted()) progress.interruptAt(k);
            progress.reached(k);
            RotatedEntry& entry = rotated.entries[k - runBegin(run)];
            const std::vector<std::uint8_t>* bytes = &rotated.bytes;
            if (!entry.rotated && rotated.bytes.size() > kRunBytesLimit) {
              // The rest of a long run, turned here one entry at a time.
              single.clear();
              rotateEntryInRun(positions, turn, entry, single);
              bytes = &single;
            }
            if (entry.rotated) {
              writeRotated(output, k, entry, *bytes, last);
              std::memcpy(entryWritten, entry.record, kIndexRecordSize);
            } else {
              output.putGathered();
              setBuffers(bases, last, entryWritten);
              rotateEntry(bases, float(k), turn);
              last = LastRecords{};  // the record routines have left the buffers
              // and may have moved the blocks: the writers look again.
              output.positions.moveTo(output.positions.at());
              output.entries.moveTo(output.entries.at());
            }
          }
          return true;
        });
  } catch (const RunError&) {
    output.putGathered();
    progress.stopAt(std::min(k, passes));  // entry k had begun
    throw;
  }
  output.putGathered();
  progress.finish();
  setBuffers(bases, last, entryWritten);
  return true;
}

// A missing node file reads as nodeCount 0; a nodeCount below 1 is written
// back as it stands, with no node records.
void rotateNodeFile(FileTable& files, const std::string& input, const std::string& output, const Turn& turn) {
  std::int16_t nodeCount = 0;
  std::vector<NodeRecord> nodes = readNodeFile(files, input, nodeCount);
  for (NodeRecord& node : nodes) rotatePosition(node.x, node.y, turn.sine, turn.cosine);
  writeNodeFile(files, output, nodeCount, nodes);
}

}  // namespace

void rotateDataBase(FileTable& files) {
  std::optional<DataBasePair> bases = askDataBases(files);
  if (!bases) return;
  DataBaseHead head = readHeader(bases->input.files);
  Turn turn = turnOf(askItem<float>("ENTER DEGREES OF ROTATION: "));
  for (Position& corner : head.corners) rotatePosition(corner.x, corner.y, turn.sine, turn.cosine);
  writeHeader(bases->output.files, head.header, HeaderPart::kWithTitleAndCorners, head.title, head.corners);
  if (!rotateEntriesInRuns(*bases, head.header.entryCount, turn)) {
    forEachUpTo(head.header.entryCount, [&](float k) {
      showProgress(k);
      rotateEntry(*bases, k, turn);
    });
  }
  closeDataBases(files);
  rotateNodeFile(files, bases->input.name, bases->output.name, turn);
  printOutputEntryCount(head.header.entryCount);
}

}  // namespace kestrel
