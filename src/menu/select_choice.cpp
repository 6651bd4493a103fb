// Menu choice 1: select by code.
#include <optional>

#include "console/keyboard.h"
#include "menu/menu_choices.h"
#include "numbered_files/file_numbers.h"
#include "numbered_files/node_files.h"
#include "operations/select_by_code.h"
#include "prompts/data_base_prompts.h"

namespace kestrel {

void selectByCode(FileTable& files) {
  std::optional<DataBasePair> bases = askDataBases(files);
  if (!bases) return;
  Selection selection(bases->input.files, bases->output.files, files.stop());
  // Codes 100, 200, 0 make two passes over the input, both adding to the same selection; -1 makes
  // one pass and ends the loop.
  for (;;) {
    float code = askItem<float>("ENTER CODE TO BE SELECTED(-1=ALL,0=EXIT): ");
    if (code != 0) selection.select(code);
    if (!(code > 0)) break;
  }
  // The header waits until the loop is over, when no further pass can change what was selected.
  selection.writeHeader();
  files.close(kInputIndexFile);
  files.close(kInputCoordinateFile);
  writeNodeTable(files, bases->output.name, selection.nodeTable());
  closeDataBases(files);
  printOutputEntryCount(selection.entryCount());
}

}  // namespace kestrel
