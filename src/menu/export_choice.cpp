// Menu choice 2: export to an ASCII interchange file.
#include <optional>
#include <string>

#include "console/keyboard.h"
#include "console/screen_control.h"
#include "interchange/export_ascii.h"
#include "menu/menu_choices.h"
#include "numbered_files/file_numbers.h"
#include "numbered_files/numbered_opens.h"
#include "prompts/data_base_prompts.h"
#include "text/text_file.h"

namespace kestrel {

void exportAscii(FileTable& files) {
  clearScreen();
  std::optional<NamedDataBase> input = askInputDataBase(files);
  if (!input) return;
  std::string fileName = askItem<std::string>("ENTER FILENAME FOR ASCII OUTPUT FILE: ");
  AsciiExport ascii(input->files);
  // The text file can take number 3 because an export opens no output data base.
  TextFile& file = openTextFile(files, kOutputIndexFile, fileName, TextMode::kOutput);
  ascii.writeHead(file);
  // A positive code exports its entries and asks again, so several codes can go to one file, one
  // after another. -1 exports once and ends the loop; 0 ends it without exporting, which leaves
  // only the head if it is the first answer.
  for (;;) {
    float code = askItem<float>("ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): ");
    if (code != 0) ascii.exportCode(file, code, files.stop());
    if (!(code > 0)) break;
  }
  files.close(kInputIndexFile);
  files.close(kInputCoordinateFile);
  files.close(kOutputIndexFile);
}

}  // namespace kestrel
