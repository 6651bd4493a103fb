// Menu choice 3: trim on a polygonal border.
#include <optional>
#include <string>

#include "console/keyboard.h"
#include "console/screen_control.h"
#include "menu/console_report.h"
#include "menu/menu_choices.h"
#include "numbered_files/file_numbers.h"
#include "numbered_files/node_files.h"
#include "numbered_files/numbered_opens.h"
#include "operations/trim_on_border.h"
#include "prompts/data_base_prompts.h"

namespace kestrel {

void trimOnBorder(FileTable& files) {
  clearScreen();
  std::optional<DataBasePair> bases = askDataBases(files);
  if (!bases) return;
  ConsoleReport report;
  float entryCount = 0;
  std::vector<NodeRecord> nodes;
  {
    Trim trim(bases->input.files, bases->output.files, report);
    // The border data base is opened as files 5 and 6, by its name as typed
    // (an empty one opens ".NDX" and ".LSF"), for reading alone: a name that
    // names no data base reads as an empty one, with no border, and creates
    // nothing.
    std::string name = askItem<std::string>("ENTER NAME OF DATA BASE CONTAINING BORDER: ");
    DataBaseFiles borders =
        openDataBase(files, kBorderIndexFile, kBorderCoordinateFile, name, FileAccess::kReadOnlyMissingEmpty);
    trim.trimOn(borders, files.stop());
    files.close(kInputIndexFile);
    files.close(kInputCoordinateFile);
    files.close(kBorderIndexFile);
    files.close(kBorderCoordinateFile);
    entryCount = trim.entryCount();
    nodes = trim.nodeTable();
  }
  writeNodeTable(files, bases->output.name, nodes);
  closeDataBases(files);
  printOutputEntryCount(entryCount);
}

}  // namespace kestrel
