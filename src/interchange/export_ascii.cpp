// Menu choice 2: writes the title, the corners and the entries of chosen
// codes, each with all its positions, to an ASCII interchange file.
#include <cstdint>
#include <optional>
#include <string>

#include "database/record_routines.h"
#include "interchange/interchange.h"
#include "interchange/interchange_format.h"
#include "prompts/data_base_prompts.h"
#include "prompts/file_numbers.h"
#include "textio/console/keyboard.h"
#include "textio/console/screen_control.h"
#include "textio/files/text_file.h"
#include "textio/format/format_strings.h"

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

void writeEntryWithPositions(const DataBaseFiles& in, TextFile& file, float k, const EntryRecord& entry) {
  std::int16_t count = positionCount(entry);
  printFormatted(file, formats().entry, {k, count, entry.code, entry.valueA, entry.valueB});
  // The counter is wider than the count, so a count of 32767 still ends the loop.
  for (int j = 1; j <= count; ++j) {
    Position position = readPosition(in, entry.firstRecord + float(j) - 1.0f);
    printFormatted(file, formats().position, {position.x, position.y});
  }
}

// One pass over the entries: every entry in use when the code is negative,
// else those whose code equals it. Entries past the end of the index file
// read as unused, so the pass stops at the last one the file holds.
void exportPass(const DataBaseFiles& in, TextFile& file, float entryCount, float code) {
  forEachUpTo(lastHeldEntry(in, entryCount), [&](float k) {
    EntryRecord entry = readEntry(in, k);
    if (entry.firstRecord > 0 && (code < 0 || entry.code == code)) writeEntryWithPositions(in, file, k, entry);
  });
}

}  // namespace

void exportAscii(FileTable& files) {
  clearScreen();
  std::optional<NamedDataBase> input = askInputDataBase(files);
  if (!input) return;
  std::string fileName = askItem<std::string>("ENTER FILENAME FOR ASCII OUTPUT FILE: ");
  DataBaseHead head = readHeader(input->files);
  TextFile& file = openTextFile(files, kOutputIndexFile, fileName, TextMode::kOutput);
  writeHead(file, head);
  for (;;) {
    float code = askItem<float>("ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): ");
    if (code != 0) exportPass(input->files, file, head.header.entryCount, code);
    if (!(code > 0)) break;
  }
  files.close(kInputIndexFile);
  files.close(kInputCoordinateFile);
  files.close(kOutputIndexFile);
}

}  // namespace kestrel
