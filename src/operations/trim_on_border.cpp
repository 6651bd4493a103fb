#include "operations/trim_on_border.h"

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
#include "operations/prepared_border.h"
#include "operations/trim_crossing.h"
#include "textio/files/random_file.h"

namespace kestrel {

namespace {

constexpr float kTrimSecondValue = 5;
// The most positions an entry can have: positionCount is a 16-bit integer.
constexpr std::size_t kMostPositions = 32767;

}  // namespace

// The work of one run: the border in hand, also prepared for its tests, the
// input entry in hand with its positions, the run of positions collected for
// the next output entry, and the output's header values, held here until the
// finish writes them. The arrays are sized once for the largest entry, so no
// entry is refused or cut.
struct TrimWork {
  TrimWork(const DataBaseFiles& in, const DataBaseFiles& out, OperationReport& report)
      : in(in), out(out), report(report), entryX(kMostPositions), entryY(kMostPositions), runX(kMostPositions),
        runY(kMostPositions) {
    border.borderX.resize(kMostPositions);
    border.borderY.resize(kMostPositions);
  }

  const DataBaseFiles& in;
  const DataBaseFiles& out;
  OperationReport& report;
  BorderPolygon border;
  std::optional<PreparedBorder> prepared;  // of border, made whenever another border is loaded
  EntryRecord entry;
  float entryNumber = 0;       // of the entry in hand
  std::int16_t positions = 0;  // of the entry in hand
  std::vector<float> entryX, entryY;
  std::vector<float> runX, runY;
  std::int16_t runCount = 0;
  IndexHeader output{0, kTrimSecondValue, kLastHeadRecord};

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

namespace {

// Writes the run as the output's next entry, with the code and values of the
// input entry it comes from, and tells of it: a stretch the border cuts, or
// what is left at the entry's end.
void writeRun(TrimWork& work, bool cutAtBorder) {
  IndexHeader& out = work.output;
  float first = out.lastUsedRecord + 1.0f;
  for (int i = 1; i <= work.runCount; ++i) {
    writePosition(work.out, first + float(i) - 1.0f, {work.runX[i - 1], work.runY[i - 1]});
  }
  float last = float(work.runCount) + out.lastUsedRecord;
  out.lastUsedRecord = last;
  out.entryCount = out.entryCount + 1.0f;
  const EntryRecord& from = work.entry;
  writeEntry(work.out, out.entryCount, {first, last, from.code, from.valueA, from.valueB});
  work.report.trimmed(out.entryCount, cutAtBorder);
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
      writeRun(work, true);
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
      work.report.polygonNotTrimmed(work.entryNumber);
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
  work.entryNumber = e;
  work.report.trimming(e);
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
  if (work.runCount != 0) writeRun(work, false);
}

float singleIn(RandomFile& file, std::size_t offset) { return decodeMbfSingle(file.buffer().data() + offset); }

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
  work.prepared.emplace(border);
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

void Trim::trimOn(const DataBaseFiles& borders) {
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
