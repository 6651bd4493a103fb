// Menu choice 4: rotate about the origin.
#include <cstdint>
#include <optional>
#include <vector>

#include "console/keyboard.h"
#include "menu/console_report.h"
#include "menu/menu_choices.h"
#include "numbered_files/node_files.h"
#include "operations/rotate_data_base.h"
#include "prompts/data_base_prompts.h"

namespace kestrel {

void rotateDataBase(FileTable& files) {
  std::optional<DataBasePair> bases = askDataBases(files);
  if (!bases) return;
  Rotation rotation(bases->input.files, bases->output.files);
  ConsoleReport report;
  rotation.turn(askItem<float>("ENTER DEGREES OF ROTATION: "), report, files.stop());
  closeDataBases(files);
  // A missing node file reads as nodeCount 0; a nodeCount below 1 is written
  // back as it stands, with no node records.
  std::int16_t nodeCount = 0;
  std::vector<NodeRecord> nodes = readNodeFile(files, bases->input.name, nodeCount);
  rotation.turnNodes(nodes);
  writeNodeFile(files, bases->output.name, nodeCount, nodes);
  printOutputEntryCount(rotation.entryCount());
}

}  // namespace kestrel
