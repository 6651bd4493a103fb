#include "interchange/import_ascii.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>
#include <optional>
#include <string>

#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/data_base.h"
#include "database/index_file_format.h"
#include "database/last_records.h"
#include "database/parallel_work.h"
#include "database/record_routines.h"
#include "database/sequential_writer.h"
#include "errors/run_error.h"
#include "files/random_file.h"
#include "interchange/plain_field_scan.h"
#include "text/text_fields.h"
#include "text/text_file.h"

namespace kestrel {

namespace {

constexpr float kImportSecondValue = 1;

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
  checkAppendedEntryFits(header.entryCount, header.lastUsedRecord, count);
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

constexpr std::size_t kPartLength = 1 << 18;
// A part goes on to the end of its last line, but not without bound: in a
// text of very long lines it ends this far beyond its length, and a field
// that the end cuts leaves the rest of the file to the field reader.
constexpr std::size_t kLongestPartTail = 1 << 16;

// Parts of the text from `from` on, each ending after a line feed (the last at
// the end of the text), so that no field runs from one into the next; only
// a part that finds no line feed within its tail ends without one.
std::vector<std::uint64_t> partEnds(std::string_view text, std::uint64_t from) {
  std::vector<std::uint64_t> ends;
  std::uint64_t at = from;
  while (at < text.size()) {
    std::uint64_t end = std::min<std::uint64_t>(text.size(), at + kPartLength);
    if (end < text.size()) {
      std::uint64_t bound = std::min<std::uint64_t>(text.size(), end + kLongestPartTail);
      std::size_t feed = text.substr(0, bound).find('\n', end);
      end = feed == std::string_view::npos ? bound : feed + 1;
    }
    ends.push_back(end);
    at = end;
  }
  return ends;
}

// How many parts may be scanned ahead of the writing: twice the scanning
// threads, so that none waits for a slot while the writing takes one part.
constexpr std::size_t kPartsAhead = 16;

// The fields of an entry that goes on past the end of a part, gathered until
// it is whole, and where the first of them was found.
struct CarriedFields {
  std::vector<std::uint8_t> singles;
  std::vector<std::int32_t> wholes;
  std::size_t part = 0;
  std::size_t field = 0;

  std::size_t size() const { return wholes.size(); }
  bool empty() const { return wholes.empty(); }
  void clear() {
    singles.clear();
    wholes.clear();
  }
  void append(const PlainFieldRun& run, std::size_t from, std::size_t count) {
    singles.insert(singles.end(), run.singlesOf(from), run.singlesOf(from + count));
    wholes.insert(wholes.end(), run.wholes.begin() + std::ptrdiff_t(from),
                  run.wholes.begin() + std::ptrdiff_t(from + count));
  }
};

// Writes the entries read in runs one after the other, with the header kept
// as importEntry keeps it and the blocks loaded and written out where
// writing each record would do it.
class RunEntryWriter {
 public:
  static constexpr std::size_t kHeadFields = 5;  // entry number, count, code, valueA, valueB

  RunEntryWriter(const DataBaseFiles& out, IndexHeader& header)
      : out_(out),
        header_(header),
        positionsOut_(out.coordinates.blocks(), positionOffset(header.lastUsedRecord + 1.0f)),
        entryOut_(out.index.blocks(), entryOffset(header.entryCount + 2.0f)) {}

  // How many fields the entry whose first `available` fields are given takes
  // (kHeadFields while fewer are given), or 0 when the plain fields cannot
  // make it: a count or entry number that is not a 16-bit integer, a negative
  // count, or a header that would no longer count exactly.
  std::size_t fieldsOfEntry(const std::int32_t* wholes, std::size_t available) const {
    if (available < kHeadFields) return kHeadFields;
    std::int32_t count = wholes[1];
    if (wholes[0] == PlainFieldRun::kNotWhole || count == PlainFieldRun::kNotWhole || count < 0 ||
        !(double(header_.lastUsedRecord) + double(count) + 2.0 < kLastExactRecord) ||
        !(double(header_.entryCount) + 3.0 < kLastExactRecord)) {
      return 0;
    }
    return kHeadFields + 2 * std::size_t(count);
  }

  // The entry whose fields fieldsOfEntry has found whole: `singles` holds
  // them encoded, `count` is its position count.
  void write(const std::uint8_t* singles, std::int32_t count) {
    float first = header_.lastUsedRecord + 1.0f;
    header_.entryCount = header_.entryCount + 1.0f;
    float last = float(count) + header_.lastUsedRecord;
    header_.lastUsedRecord = last;
    std::uint8_t record[kIndexRecordSize];
    encodeMbfSingle(first, record + kFirstRecordOffset);
    encodeMbfSingle(last, record + kLastRecordOffset);
    std::memcpy(record + kCodeOffset, singles + 8, 4);
    std::memcpy(record + kValueAOffset, singles + 12, 4);
    std::memcpy(record + kValueBOffset, singles + 16, 4);
    const std::uint8_t* positions = singles + 4 * kHeadFields;
    std::size_t length = std::size_t(count) * kCoordinateRecordSize;
    keepAt(positionsOut_, positionOffset(first));
    keepAt(entryOut_, entryOffset(header_.entryCount + 1.0f));
    if (positionsOut_.fitsHeld(length) && entryOut_.fitsHeld(kIndexRecordSize)) {
      positionsOut_.gather(positions, length);
      entryOut_.gather(record, kIndexRecordSize);
    } else {
      positionsOut_.writeThrough(positions, length);
      entryOut_.writeThrough(record, kIndexRecordSize);
    }
    positionsOut_.putGathered();
    entryOut_.putGathered();
    if (count > 0) last_.positionWritten.note(positions + length - kCoordinateRecordSize);
    last_.entryWritten.note(record);
  }

  // The record buffers as writing each record leaves them.
  void leaveRecordBuffers() {
    last_.entryWritten.leaveIn(out_.index);
    last_.positionWritten.leaveIn(out_.coordinates);
  }

 private:
  static std::uint64_t positionOffset(float record) {
    return RandomFile::offsetOfRecord(static_cast<std::uint32_t>(record), kCoordinateRecordSize);
  }
  static std::uint64_t entryOffset(float record) {
    return RandomFile::offsetOfRecord(static_cast<std::uint32_t>(record), kIndexRecordSize);
  }
  // Entries follow one another in both files, so the writers are where the
  // next entry goes; should they not be, they move there.
  static void keepAt(SequentialWriter& writer, std::uint64_t offset) {
    if (writer.at() != offset) writer.moveTo(offset);
  }

  const DataBaseFiles& out_;
  IndexHeader& header_;
  SequentialWriter positionsOut_;
  SequentialWriter entryOut_;
  LastRecords last_;  // of the output alone
};

// The entries of the file read from views of the text split into parts, the
// parts scanned on several threads and the entries written in order. At the
// first entry that the plain fields do not make (other number text, a
// negative count, a field across the end of the file), the file is set to
// read on from that entry's first field and false returned; true when the
// file ended after an entry.
bool importEntriesInRuns(TextFile& file, const DataBaseFiles& out, IndexHeader& header, const StopToken& stop,
                         OperationReport* progress) {
  std::string_view text = file.mappedText();
  std::uint64_t from = file.readOffset();
  if (text.empty() || from >= text.size()) return false;
  std::vector<std::uint64_t> ends = partEnds(text, from);
  auto partBegin = [&](std::size_t part) { return part == 0 ? from : ends[part - 1]; };
  auto fieldStart = [&](std::size_t part, std::size_t field) {
    return plainFieldStart(text, partBegin(part), ends[part], field);
  };
  RunEntryWriter writer(out, header);
  CarriedFields carried;
  std::optional<std::uint64_t> stoppedAt;  // where the plain fields ended short
  bool atTextEnd = false;

  // Completes the carried entry from the fields of `run`, taking them from
  // field `taken` on; false when the plain fields cannot make it.
  auto completeCarried = [&](const PlainFieldRun& run, std::size_t& taken) {
    for (;;) {
      std::size_t needed = writer.fieldsOfEntry(carried.wholes.data(), carried.size());
      if (needed == 0) return false;
      if (carried.size() >= needed) {
        writer.write(carried.singles.data(), carried.wholes[1]);
        carried.clear();
        return true;
      }
      if (taken == run.count) return true;
      std::size_t more = std::min(needed - carried.size(), run.count - taken);
      carried.append(run, taken, more);
      taken += more;
    }
  };
  // Writes the whole entries of `run` from field `taken` on and carries the
  // rest; false at an entry that the plain fields cannot make.
  auto writeEntries = [&](std::size_t part, const PlainFieldRun& run, std::size_t taken) {
    for (;;) {
      std::size_t available = run.count - taken;
      if (available == 0) return true;
      std::size_t needed = writer.fieldsOfEntry(run.wholes.data() + taken, available);
      if (needed == 0) {
        stoppedAt = fieldStart(part, taken);
        return false;
      }
      if (available < needed) break;
      writer.write(run.singlesOf(taken), run.wholes[taken + 1]);
      taken += needed;
    }
    carried.append(run, taken, run.count - taken);
    carried.part = part;
    carried.field = taken;
    return true;
  };

  runInOrder<PlainFieldRun>(
      ends.size(), partsFor(ends.size(), 1), kPartsAhead,
      [&](std::size_t part, PlainFieldRun& run) { scanPlainFields(text, partBegin(part), ends[part], run); },
      [&](std::size_t part, PlainFieldRun& run) {
        stop.check();  // as reading the text would, every so often
        if (progress) progress->progress(double(partBegin(part)), double(text.size()));
        std::size_t taken = 0;
        if (!carried.empty() && !completeCarried(run, taken)) {
          stoppedAt = fieldStart(carried.part, carried.field);
          return false;
        }
        if (carried.empty() && !writeEntries(part, run, taken)) return false;
        auto carriedStart = [&] { return fieldStart(carried.part, carried.field); };
        if (run.stop != ends[part]) {
          // The fields end short here: the entry they are in is read the plain way.
          stoppedAt = carried.empty() ? run.stop : carriedStart();
          return false;
        }
        if (part + 1 == ends.size()) {
          if (carried.empty()) {
            atTextEnd = true;
          } else {
            stoppedAt = carriedStart();
          }
        }
        return true;
      });
  writer.leaveRecordBuffers();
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

FileHead readFileHead(TextFile& file) {
  FileHead head;
  head.title = readField<std::string>(file);
  for (Position& corner : head.corners) {
    corner.x = readField<float>(file);
    corner.y = readField<float>(file);
  }
  return head;
}

AsciiImport::AsciiImport(TextFile& file, const FileHead& head, const DataBaseFiles& output)
    : file_(file), head_(head), output_(output), header_{0, kImportSecondValue, kLastHeadRecord} {
  writeHeader(output_, header_, HeaderPart::kWithTitleAndCorners, head_.title, head_.corners);
}

void AsciiImport::importEntries(StopToken stop, EntryReading reading) {
  bool inRuns = reading == EntryReading::kInRunsWherePossible && readsInRuns(file_, output_);
  if (!inRuns || !importEntriesInRuns(file_, output_, header_, stop, progress_)) {
    while (!atEnd(file_)) importEntry(file_, output_, header_);
  }
  writeHeader(output_, header_, HeaderPart::kIndexRecordOnly, head_.title, head_.corners);
}

std::vector<NodeRecord> AsciiImport::nodeTable() const { return buildNodeTable(output_, header_.entryCount); }

}  // namespace kestrel
