// Menu choice 3: writes what of an input data base lies within each border of
// a border data base to one output data base, cutting line-work where it
// crosses the border.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/code_class.h"
#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/index_file_format.h"
#include "database/record_routines.h"
#include "operations/border_polygon.h"
#include "operations/operations.h"
#include "operations/prepared_border.h"
#include "operations/trim_crossing.h"
#include "prompts/data_base_prompts.h"
#include "prompts/file_numbers.h"
#include "prompts/node_files.h"
#include "textio/console/keyboard.h"
#include "textio/console/screen_control.h"
#include "textio/console/screen_print.h"
#include "textio/format/print.h"
#include "textio/files/random_file.h"
#include "textio/format/number_text.h"

namespace kestrel {

namespace {

constexpr float kTrimSecondValue = 5;
// The most positions an entry can have: positionCount is a 16-bit integer.
constexpr std::size_t kMostPositions = 32767;

constexpr int kProgressRow = 25;
constexpr int kNewEntryColumn = 40;
constexpr int kPolygonMessageRow = 24;
constexpr std::size_t kProgressWidth = 78;

// The work of one run: the border in hand, also prepared for its tests, the
// input entry in hand with its positions, the run of positions collected for
// the next output entry, and the output's header values, held here until the
// finish writes them. The arrays are sized once for the largest entry, so no
// entry is refused or cut.
struct TrimWork {
  TrimWork(const DataBaseFiles& in, const DataBaseFiles& out)
      : in(in), out(out), entryX(kMostPositions), entryY(kMostPositions), runX(kMostPositions), runY(kMostPositions) {
    border.borderX.resize(kMostPositions);
    border.borderY.resize(kMostPositions);
  }

  const DataBaseFiles& in;
  const DataBaseFiles& out;
  BorderPolygon border;
  std::optional<PreparedBorder> prepared;  // of border, made whenever another border is loaded
  EntryRecord entry;
  std::int16_t positions = 0;  // of the entry in hand
  std::vector<float> entryX, entryY;
  std::vector<float> runX, runY;
  std::int16_t runCount = 0;
  IndexHeader output{0, kTrimSecondValue, kLastHeadRecord};
  std::string progressBlank = std::string(kProgressWidth, ' ');

  Position entryPosition(int j) const { return {entryX[j - 1], entryY[j - 1]}; }
  void append(Position p) {
    runX[runCount] = p.x;
    runY[runCount] = p.y;
    ++runCount;
  }
  // borderTest of p, as the prepared border gives it. A position the same,
  // bit for bit, as the one tested last against this border gets the same
  // result without the work: the records past the end of a damaged coordinate
  // file all read as (0, 0), and where the prepared border falls back on
  // borderTest, a border of thousands of vertices would be followed for each.
  int test(Position p) const {
    auto xBits = std::bit_cast<std::uint32_t>(p.x), yBits = std::bit_cast<std::uint32_t>(p.y);
    if (!lastTest.valid || lastTest.xBits != xBits || lastTest.yBits != yBits) {
      lastTest = {true, xBits, yBits, prepared->test(p.x, p.y)};
    }
    return lastTest.result;
  }
  struct LastTest {
    bool valid = false;
    std::uint32_t xBits = 0, yBits = 0;
    int result = 0;
  };
  mutable LastTest lastTest;  // forgotten whenever another border is loaded
  bool outsideBox(Position p) const { return outsideBorderBox(border.box, p.x, p.y); }
};

void showAt(int row, int column, std::string_view text) {
  moveCursor(row, column);
  printItem(screenTarget(), text, Separator::kSemicolon);
}

// A label followed by a number turned to text, as one item with no blank after it.
void showCount(int row, int column, std::string_view label, float value) {
  showAt(row, column, std::string(label) + numberText(value));
}

void showInputEntry(const TrimWork& work, float e) {
  showAt(kProgressRow, 1, work.progressBlank);
  showCount(kProgressRow, 1, "INPUT ENTRY = ", e);
}

// Writes the run as the output's next entry, with the code and values of the
// input entry it comes from, and shows `label` with the new entry count.
void writeRun(TrimWork& work, std::string_view label) {
  IndexHeader& out = work.output;
  checkAppendedEntryFits(out.entryCount, out.lastUsedRecord, work.runCount);
  float first = out.lastUsedRecord + 1.0f;
  for (int i = 1; i <= work.runCount; ++i) {
    writePosition(work.out, first + float(i) - 1.0f, {work.runX[i - 1], work.runY[i - 1]});
  }
  float last = float(work.runCount) + out.lastUsedRecord;
  out.lastUsedRecord = last;
  out.entryCount = out.entryCount + 1.0f;
  const EntryRecord& from = work.entry;
  writeEntry(work.out, out.entryCount, {first, last, from.code, from.valueA, from.valueB});
  showCount(kProgressRow, kNewEntryColumn, label, out.entryCount);
  work.runCount = 0;
}

// Only the positions are classified, never the segments between them: every
// inside stretch becomes an output entry, with the crossing points found where
// the line enters and leaves. A stretch still open at the end stays in the run.
void clipLine(TrimWork& work) {
  int prev = work.test(work.entryPosition(1));
  if (prev >= 0) work.append(work.entryPosition(1));
  for (int j = 2; j <= work.positions; ++j) {
    Position a = work.entryPosition(j - 1);
    Position b = work.entryPosition(j);
    int cur = work.test(b);
    if (prev >= 0 && cur >= 0) {
      work.append(b);
    } else if (prev < 0 && cur >= 0) {
      work.runCount = 0;
      work.append(findCrossing(*work.prepared, a, b, true));
      work.append(b);
    } else if (prev >= 0 && cur < 0) {
      work.append(findCrossing(*work.prepared, a, b, false));
      writeRun(work, "NEW ENTRY = ");
    }
    prev = cur;
  }
}

// The inside positions, up to the first position beyond the border's box.
void filterPositions(TrimWork& work) {
  for (int j = 1; j <= work.positions; ++j) {
    Position p = work.entryPosition(j);
    if (work.outsideBox(p)) return;
    if (work.test(p) >= 0) work.append(p);
  }
}

// Position 1 decides: inside or on the border, and within the box.
bool firstPositionInside(const TrimWork& work) {
  Position p = work.entryPosition(1);
  return !work.outsideBox(p) && work.test(p) >= 0;
}

void collectRun(TrimWork& work) {
  switch (codeClass(work.entry.code)) {
    case CodeClass::kLine:
      clipLine(work);
      break;
    case CodeClass::kSinglePosition:
      if (firstPositionInside(work)) work.append(work.entryPosition(1));
      break;
    case CodeClass::kMultiPosition:
      filterPositions(work);
      break;
    case CodeClass::kPolygon:
      showAt(kPolygonMessageRow, 1, "CANNOT TRIM 400 POLYGONS");
      break;
    case CodeClass::kText:
      if (firstPositionInside(work)) {
        for (int j = 1; j <= work.positions; ++j) work.append(work.entryPosition(j));
      }
      break;
    case CodeClass::kNone:
      break;
  }
}

void trimEntry(TrimWork& work, float e) {
  work.entry = readEntry(work.in, e);
  if (work.entry.firstRecord <= 0) return;
  showInputEntry(work, e);
  std::int16_t n = positionCount(work.entry);
  work.positions = n < 1 ? std::int16_t{0} : n;  // a damaged entry may claim fewer than none
  for (int j = 1; j <= work.positions; ++j) {
    Position p = readPosition(work.in, work.entry.firstRecord + float(j) - 1.0f);
    work.entryX[j - 1] = p.x;
    work.entryY[j - 1] = p.y;
  }
  work.runCount = 0;
  if (work.positions < 1) return;
  collectRun(work);
  if (work.runCount != 0) writeRun(work, "NEW LINE= ");
}

float singleIn(RandomFile& file, std::size_t offset) { return decodeMbfSingle(file.buffer().data() + offset); }

// The border test multiplies distances from a position to the vertices: with
// a coordinate whose square overflows a single, whatever lies near the
// border would come out outside it.
void refuseHugeBorder(const BorderPolygon& border, float k) {
  for (int i = 0; i < border.vertexCount; ++i) {
    if (std::max(mbfExponentOf(border.borderX[i]), mbfExponentOf(border.borderY[i])) >= kMbfSquareOverflowExponent) {
      raiseError(kOverflow, "Overflow in border entry " + std::to_string(static_cast<std::uint32_t>(k)));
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
  work.lastTest = {};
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
  work.prepared.emplace(border);
  return true;
}

// The border entries to go through. Those past the end of the index read as
// zeros and are passed over.
float borderEntries(const DataBaseFiles& borders) {
  borders.index.get(1);
  return lastHeldEntry(borders, singleIn(borders.index, kEntryCountOffset));
}

// Trims the whole input against every border in turn and writes the final
// header; returns it. The work arrays live only while this runs. The border
// data base is opened as files 5 and 6, by its name as typed (an empty one
// opens ".NDX" and ".LSF"), for reading alone: a name that names no data base
// reads as an empty one, with no border, and creates nothing.
IndexHeader trimOnEveryBorder(FileTable& files, const DataBasePair& bases, const DataBaseHead& head) {
  TrimWork work(bases.input.files, bases.output.files);
  writeHeader(work.out, work.output, HeaderPart::kWithTitleAndCorners, head.title, head.corners);
  std::string name = askItem<std::string>("ENTER NAME OF DATA BASE CONTAINING BORDER: ");
  DataBaseFiles borders =
      openDataBase(files, kBorderIndexFile, kBorderCoordinateFile, name, FileAccess::kReadOnlyMissingEmpty);
  forEachUpTo(borderEntries(borders), [&](float k) {
    if (!loadBorder(work, borders, k)) return;
    forEachUpTo(lastHeldEntry(work.in, head.header.entryCount), [&](float e) { trimEntry(work, e); });
  });
  writeHeader(work.out, work.output, HeaderPart::kWithTitleAndCorners, head.title, head.corners);
  return work.output;
}

}  // namespace

void trimOnBorder(FileTable& files) {
  clearScreen();
  std::optional<DataBasePair> bases = askDataBases(files);
  if (!bases) return;
  DataBaseHead head = readHeader(bases->input.files);
  IndexHeader out = trimOnEveryBorder(files, *bases, head);
  files.close(kInputIndexFile);
  files.close(kInputCoordinateFile);
  files.close(kBorderIndexFile);
  files.close(kBorderCoordinateFile);
  buildNodeFile(files, bases->output.files, bases->output.name, out.entryCount);
  closeDataBases(files);
  printOutputEntryCount(out.entryCount);
}

}  // namespace kestrel
