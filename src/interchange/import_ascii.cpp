// Menu choice 5: creates a data base from an ASCII interchange file, read
// field by field, so only the order of the numbers matters, not the layout
// of the lines. Entries are numbered from 1 and their positions packed from
// coordinate record 6 on.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>
#include <optional>
#include <string>

#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/index_file_format.h"
#include "database/parallel_work.h"
#include "database/sequential_writer.h"
#include "database/record_routines.h"
#include "interchange/interchange.h"
#include "prompts/data_base_prompts.h"
#include "prompts/file_numbers.h"
#include "prompts/node_files.h"
#include "textio/console/keyboard.h"
#include "textio/console/screen_control.h"
#include "textio/errors/interrupt.h"
#include "textio/errors/run_error.h"
#include "textio/files/random_file.h"
#include "textio/files/text_fields.h"
#include "textio/files/text_file.h"

namespace kestrel {

namespace {

constexpr float kImportSecondValue = 1;

struct FileHead {
  DataBaseTitle title;
  CornerPositions corners;
};

FileHead readFileHead(TextFile& file) {
  FileHead head;
  head.title = readField<std::string>(file);
  for (Position& corner : head.corners) {
    corner.x = readField<float>(file);
    corner.y = readField<float>(file);
  }
  return head;
}

// A negative count would move lastUsedRecord back over positions already
// written, so the run ends before anything of this entry is written. The
// message names the entry by the number the file gives it, and is short
// enough to keep the report on one screen row.
[[noreturn]] void refuseNegativeCount(std::int16_t entryNumber) {
  raiseError(kOverflow, "Negative position count in entry " + std::to_string(entryNumber));
}

void importEntry(TextFile& file, const DataBaseFiles& out, IndexHeader& header) {
  std::int16_t entryNumber = readField<std::int16_t>(file);  // checked, not kept
  std::int16_t count = readField<std::int16_t>(file);
  float code = readField<float>(file);
  float valueA = readField<float>(file);
  float valueB = readField<float>(file);
  if (count < 0) refuseNegativeCount(entryNumber);
  float first = header.lastUsedRecord + 1.0f;
  for (int j = 1; j <= count; ++j) {  // wider than the count: 32767 ends the loop
    Position position;
    position.x = readField<float>(file);
    position.y = readField<float>(file);
    writePosition(out, first + float(j) - 1.0f, position);
  }
  header.entryCount = header.entryCount + 1.0f;
  float last = float(count) + header.lastUsedRecord;
  header.lastUsedRecord = last;
  writeEntry(out, header.entryCount, {first, last, code, valueA, valueB});
}

// ---- Reading in runs ----

// The plain number fields of a part of the text, each with where it starts.
struct FieldRun {
  struct Field {
    PlainField value;
    std::uint64_t start;
  };
  std::vector<Field> fields;
  std::uint64_t stop = 0;  // where the fields stop: the end of the part, or a field that is not plain
};

constexpr std::size_t kPartLength = 1 << 18;

void scanPart(std::string_view text, std::uint64_t begin, std::uint64_t end, FieldRun& run) {
  run.fields.clear();
  std::uint64_t at = begin;
  while (at < end) {
    FieldRun::Field field;
    std::size_t taken = scanPlainField(text.substr(at, end - at), field.value);
    if (taken == 0) break;
    field.start = at;
    run.fields.push_back(field);
    at += taken;
  }
  run.stop = at;
}

// Parts of the text from `from` on, each ending after a line feed (the last at
// the end of the text), so that no field runs from one into the next.
std::vector<std::uint64_t> partEnds(std::string_view text, std::uint64_t from) {
  std::vector<std::uint64_t> ends;
  std::uint64_t at = from;
  while (at < text.size()) {
    std::uint64_t end = std::min<std::uint64_t>(text.size(), at + kPartLength);
    if (end < text.size()) {
      std::size_t feed = text.find('\n', end);
      end = feed == std::string_view::npos ? text.size() : feed + 1;
    }
    ends.push_back(end);
    at = end;
  }
  return ends;
}

// The fields of one entry as the file gives them, ready to be written.
struct ReadEntry {
  std::uint64_t start = 0;  // where its first field starts
  std::int16_t count = 0;
  float code = 0, valueA = 0, valueB = 0;
  std::vector<std::uint8_t> positions;  // encoded as writePosition writes them
};

// The entries of the file read from views of the text split into parts, the
// parts scanned on several threads and the entries written in order with
// the blocks loaded and written out where writing each record would do it.
// At the first entry that the plain fields do not make (other number text, a
// negative count, a field across the end of the file), the file is set to
// read on from that entry's first field and false returned; true when the
// file ended after an entry.
bool importEntriesInRuns(TextFile& file, const DataBaseFiles& out, IndexHeader& header) {
  std::string_view text = file.mappedText();
  std::uint64_t from = file.readOffset();
  if (text.empty() || from >= text.size()) return false;
  std::vector<std::uint64_t> ends = partEnds(text, from);
  auto partBegin = [&](std::size_t part) { return part == 0 ? from : ends[part - 1]; };
  std::uint8_t entryWritten[kIndexRecordSize] = {};
  std::uint8_t positionWritten[kCoordinateRecordSize] = {};
  bool wroteEntry = false, wrotePosition = false;
  // The fields of the entry being gathered, across parts.
  std::vector<FieldRun::Field> pending;
  std::optional<std::uint64_t> stoppedAt;  // where the plain fields ended short
  bool atTextEnd = false;

  auto writeEntryOf = [&](const ReadEntry& entry) {
    float first = header.lastUsedRecord + 1.0f;
    header.entryCount = header.entryCount + 1.0f;
    float last = float(entry.count) + header.lastUsedRecord;
    header.lastUsedRecord = last;
    std::uint8_t record[kIndexRecordSize];
    for (auto [value, at] : {std::pair{first, kFirstRecordOffset}, std::pair{last, kLastRecordOffset},
                             std::pair{entry.code, kCodeOffset}, std::pair{entry.valueA, kValueAOffset},
                             std::pair{entry.valueB, kValueBOffset}}) {
      encodeMbfSingle(value, record + at);
    }
    SequentialWriter positionsOut(out.coordinates.blocks(),
                                  RandomFile::offsetOfRecord(static_cast<std::uint32_t>(first), kCoordinateRecordSize));
    SequentialWriter entryOut(out.index.blocks(), RandomFile::offsetOfRecord(
                                                      static_cast<std::uint32_t>(header.entryCount + 1.0f), kIndexRecordSize));
    if (positionsOut.fitsHeld(entry.positions.size()) && entryOut.fitsHeld(kIndexRecordSize)) {
      positionsOut.gather(entry.positions.data(), entry.positions.size());
      entryOut.gather(record, kIndexRecordSize);
    } else {
      positionsOut.writeThrough(entry.positions.data(), entry.positions.size());
      entryOut.writeThrough(record, kIndexRecordSize);
    }
    positionsOut.putGathered();
    entryOut.putGathered();
    if (!entry.positions.empty()) {
      std::memcpy(positionWritten, entry.positions.data() + entry.positions.size() - kCoordinateRecordSize,
                  kCoordinateRecordSize);
      wrotePosition = true;
    }
    std::memcpy(entryWritten, record, kIndexRecordSize);
    wroteEntry = true;
  };

  // Takes whole entries from the front of `pending`; false at one that the
  // plain fields cannot make, which stays at the front.
  ReadEntry entry;
  auto takeEntries = [&] {
    std::size_t used = 0;
    for (;;) {
      std::size_t left = pending.size() - used;
      if (left == 0) break;
      const FieldRun::Field* fields = pending.data() + used;
      std::int16_t entryNumber = 0;
      if (left < 5) break;
      if (!plainFieldValue(fields[0].value, entryNumber) || !plainFieldValue(fields[1].value, entry.count) ||
          !plainFieldValue(fields[2].value, entry.code) || !plainFieldValue(fields[3].value, entry.valueA) ||
          !plainFieldValue(fields[4].value, entry.valueB) || entry.count < 0 ||
          !(double(header.lastUsedRecord) + double(entry.count) + 2.0 < 16777216.0) ||
          !(double(header.entryCount) + 3.0 < 16777216.0)) {
        stoppedAt = fields[0].start;
        break;
      }
      std::size_t needed = 5 + 2 * std::size_t(entry.count);
      if (left < needed) break;
      entry.positions.resize(std::size_t(entry.count) * kCoordinateRecordSize);
      bool plain = true;
      for (std::size_t i = 0; i < 2 * std::size_t(entry.count) && plain; ++i) {
        float value = 0;
        plain = plainFieldValue(fields[5 + i].value, value);
        if (plain) encodeMbfSingle(value, entry.positions.data() + 4 * i);
      }
      if (!plain) {
        stoppedAt = fields[0].start;
        break;
      }
      writeEntryOf(entry);
      used += needed;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
  };

  runInOrder<FieldRun>(
      ends.size(), partsFor(ends.size(), 1), 8,
      [&](std::size_t part, FieldRun& run) { scanPart(text, partBegin(part), ends[part], run); },
      [&](std::size_t part, FieldRun& run) {
        checkInterrupt();  // as reading the text would, every so often
        pending.insert(pending.end(), run.fields.begin(), run.fields.end());
        bool whole = run.stop == ends[part];
        takeEntries();
        if (stoppedAt) return false;
        if (!whole) {
          // The fields end short here: the entry they are in is read the plain way.
          stoppedAt = pending.empty() ? run.stop : pending.front().start;
          return false;
        }
        if (part + 1 == ends.size()) {
          if (pending.empty()) {
            atTextEnd = true;
          } else {
            stoppedAt = pending.front().start;
          }
        }
        return true;
      });
  // The record buffers as writing each record leaves them.
  if (wroteEntry) std::memcpy(out.index.buffer().data(), entryWritten, kIndexRecordSize);
  if (wrotePosition) std::memcpy(out.coordinates.buffer().data(), positionWritten, kCoordinateRecordSize);
  if (atTextEnd) {
    file.continueAt(text.size());
    return true;
  }
  file.continueAt(stoppedAt.value_or(from));
  return false;
}

bool readsInRuns(const TextFile& file, const DataBaseFiles& out) {
  auto text = file.identity();
  return text && out.index.recordLength() == kIndexRecordSize &&
         out.coordinates.recordLength() == kCoordinateRecordSize && !out.index.sharesFileWith(out.coordinates) &&
         *text != out.index.blocks().identity() && *text != out.coordinates.blocks().identity();
}

}  // namespace

void importAscii(FileTable& files) {
  clearScreen();
  std::string fileName = askItem<std::string>("ENTER FILENAME FOR INPUT ASCII FILE: ");
  TextFile& file = openTextFile(files, kInputIndexFile, fileName, TextMode::kInput);
  FileHead head = readFileHead(file);
  std::optional<NamedDataBase> output = askOutputDataBase(files);
  if (!output) {
    files.close(kInputIndexFile);
    return;
  }
  const DataBaseFiles& out = output->files;
  IndexHeader header{0, kImportSecondValue, kLastHeadRecord};
  writeHeader(out, header, HeaderPart::kWithTitleAndCorners, head.title, head.corners);
  if (!readsInRuns(file, out) || !importEntriesInRuns(file, out, header)) {
    while (!atEnd(file)) importEntry(file, out, header);
  }
  writeHeader(out, header, HeaderPart::kIndexRecordOnly, head.title, head.corners);
  files.close(kInputIndexFile);
  buildNodeFile(files, out, output->name, header.entryCount);
  closeDataBases(files);
  printOutputEntryCount(header.entryCount);
}

}  // namespace kestrel
