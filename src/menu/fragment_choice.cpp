// Menu choice 6: fragment line-work at node points. It shows no closing line.
#include <cstdint>
#include <optional>
#include <vector>

#include "console/screen_control.h"
#include "menu/menu_choices.h"
#include "numbered_files/file_numbers.h"
#include "numbered_files/node_files.h"
#include "operations/fragment_line_work.h"
#include "prompts/data_base_prompts.h"

namespace kestrel {

void fragmentLineWork(FileTable& files) {
  clearScreen();
  std::optional<DataBasePair> bases = askDataBases(files);
  if (!bases) return;
  std::vector<NodeRecord> nodes;
  {
    Fragmenting fragmenting(bases->input.files, bases->output.files);
    {
      // A missing node file or a nodeCount below 1 gives no nodes.
      std::int16_t nodeCount = 0;
      std::vector<NodeRecord> inputNodes = readNodeFile(files, bases->input.name, nodeCount);
      fragmenting.fragment(inputNodes, files.stop());
    }
    files.close(kInputIndexFile);
    files.close(kInputCoordinateFile);
    nodes = fragmenting.nodeTable();
  }
  writeNodeTable(files, bases->output.name, nodes);
  closeDataBases(files);
}

}  // namespace kestrel
