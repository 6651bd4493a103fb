// Menu choice 2: writes the title, the corners and the entries of chosen
// codes, each with all its positions, to an ASCII interchange file.
#include <cstdint>
#include <string>

#include "database/file_numbers.h"
#include "database/record_routines.h"
#include "interchange/interchange_format.h"
#include "shell/data_base_prompts.h"
#include "shell/operations.h"
#include "textio/file_table.h"
#include "textio/keyboard.h"
#include "textio/screen_control.h"
#include "textio/text_file.h"

namespace kestrel {

namespace {

struct ExportFormats {
  FormatDescription title = parseFormat(kTitleLineFormat);
  FormatDescription corner = parseFormat(kCornerLineFormat);
  FormatDescription entry = parseFormat(kEntryLineFormat);
  FormatDescription position = parseFormat(kPositionLineFormat);
};

const ExportFormats& formats() {
  static const ExportFormats parsed;
  return parsed;
}

void writeHead(TextFile& file, const DataBaseHead& head) {
  printFormatted(file, formats().title, {std::string_view(head.title)});
  for (const Position& corner : head.corners) printFormatted(file, formats().corner, {corner.x, corner.y});
}

void writeEntryWithPositions(TextFile& file, float k, const EntryRecord& entry) {
  std::int16_t count = positionCount(entry);
  printFormatted(file, formats().entry, {k, count, entry.code, entry.valueA, entry.valueB});
  // The counter is wider than the count, so a count of 32767 still ends the loop.
  for (int j = 1; j <= count; ++j) {
    Position position = readPosition(entry.firstRecord + float(j) - 1.0f);
    printFormatted(file, formats().position, {position.x, position.y});
  }
}

// One pass over the entries: every entry in use when the code is negative,
// else those whose code equals it. Entries past the end of the index file
// read as unused, so the pass stops at the last one the file holds.
void exportPass(TextFile& file, float entryCount, float code) {
  forEachUpTo(lastHeldEntry(entryCount), [&](float k) {
    EntryRecord entry = readEntry(k);
    if (entry.firstRecord > 0 && (code < 0 || entry.code == code)) writeEntryWithPositions(file, k, entry);
  });
}

}  // namespace

void exportAscii() {
  clearScreen();
  if (askInputDataBase().empty()) return;
  std::string fileName = askItem<std::string>("ENTER FILENAME FOR ASCII OUTPUT FILE: ");
  DataBaseHead head = readHeader();
  openTextFile(kOutputIndexFile, fileName, TextMode::kOutput);
  TextFile& file = textFile(kOutputIndexFile);
  writeHead(file, head);
  for (;;) {
    float code = askItem<float>("ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): ");
    if (code != 0) exportPass(file, head.header.entryCount, code);
    if (!(code > 0)) break;
  }
  closeFile(kInputIndexFile);
  closeFile(kInputCoordinateFile);
  closeFile(kOutputIndexFile);
}

}  // namespace kestrel
