// Menu choice 5: import an ASCII interchange file.
#include <optional>
#include <string>

#include "console/keyboard.h"
#include "console/screen_control.h"
#include "interchange/import_ascii.h"
#include "menu/menu_choices.h"
#include "numbered_files/file_numbers.h"
#include "numbered_files/node_files.h"
#include "numbered_files/numbered_opens.h"
#include "prompts/data_base_prompts.h"
#include "text/text_file.h"

namespace kestrel {

namespace {

void importAsciiReading(FileTable& files, EntryReading reading) {
  clearScreen();
  std::string fileName = askItem<std::string>("ENTER FILENAME FOR INPUT ASCII FILE: ");
  // The text file takes number 1, which is free because an import has no input data base.
  TextFile& file = openTextFile(files, kInputIndexFile, fileName, TextMode::kInput);
  FileHead head = readFileHead(file);
  std::optional<NamedDataBase> output = askOutputDataBase(files);
  if (!output) {
    // Without this close, number 1 would stay taken and the next operation to open a file on it
    // would raise File already open.
    files.close(kInputIndexFile);
    return;
  }
  emptyOutputDataBase(*output);
  AsciiImport ascii(file, head, output->files);
  // The importer holds a reference to the text file, so number 1 may be closed only after this
  // call. The node table and the entry count are likewise complete only from here on.
  ascii.importEntries(files.stop(), reading);
  files.close(kInputIndexFile);
  writeNodeTable(files, output->name, ascii.nodeTable());
  closeDataBases(files);
  printOutputEntryCount(ascii.entryCount());
}

}  // namespace

void importAscii(FileTable& files) { importAsciiReading(files, EntryReading::kInRunsWherePossible); }

void importAsciiFieldByFieldForTest(FileTable& files) { importAsciiReading(files, EntryReading::kFieldByField); }

}  // namespace kestrel
