// Menu choice 4: writes a copy of a data base, record for record, with every
// corner, position and node turned about the origin.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/record_routines.h"
#include "operations/operations.h"
#include "operations/rotate_position.h"
#include "prompts/data_base_prompts.h"
#include "prompts/node_files.h"
#include "textio/console/keyboard.h"
#include "textio/console/screen_control.h"
#include "textio/console/screen_print.h"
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

void showProgress(float k) {
  moveCursor(kProgressRow, 1);
  printItem(screenTarget(), k, Separator::kSemicolon);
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
  forEachUpTo(head.header.entryCount, [&](float k) {
    showProgress(k);
    rotateEntry(*bases, k, turn);
  });
  closeDataBases(files);
  rotateNodeFile(files, bases->input.name, bases->output.name, turn);
  printOutputEntryCount(head.header.entryCount);
}

}  // namespace kestrel
