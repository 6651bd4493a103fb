// Menu choice 4: writes a copy of a data base, record for record, with every
// corner, position and node turned about the origin.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/node_file.h"
#include "database/record_routines.h"
#include "operations/rotate_position.h"
#include "shell/data_base_prompts.h"
#include "shell/operations.h"
#include "textio/keyboard.h"
#include "textio/print.h"
#include "textio/screen_control.h"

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
void rotateEntry(float k, const Turn& turn) {
  EntryRecord entry = readEntry(k);
  std::int16_t count = positionCount(entry);
  float record = std::fabs(entry.firstRecord);
  for (int j = 1; j <= count; ++j) {
    Position p = readPosition(record);
    rotatePosition(p.x, p.y, turn.sine, turn.cosine);
    writePosition(record, p);
    record = record + 1.0f;
  }
  writeEntry(k, entry);
}

// A missing node file reads as nodeCount 0; a nodeCount below 1 is written
// back as it stands, with no node records.
void rotateNodeFile(const std::string& input, const std::string& output, const Turn& turn) {
  std::int16_t nodeCount = 0;
  std::vector<NodeRecord> nodes = readNodeFile(input, nodeCount);
  for (NodeRecord& node : nodes) rotatePosition(node.x, node.y, turn.sine, turn.cosine);
  writeNodeFile(output, nodeCount, nodes);
}

}  // namespace

void rotateDataBase() {
  std::optional<DataBaseNames> names = askDataBases();
  if (!names) return;
  DataBaseHead head = readHeader();
  Turn turn = turnOf(askItem<float>("ENTER DEGREES OF ROTATION: "));
  for (Position& corner : head.corners) rotatePosition(corner.x, corner.y, turn.sine, turn.cosine);
  writeHeader(head.header, 0, head.title, head.corners);
  forEachUpTo(head.header.entryCount, [&](float k) {
    showProgress(k);
    rotateEntry(k, turn);
  });
  closeDataBases();
  rotateNodeFile(names->input, names->output, turn);
  printOutputEntryCount(head.header.entryCount);
}

}  // namespace kestrel
