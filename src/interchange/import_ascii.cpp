// Menu choice 5: creates a data base from an ASCII interchange file, read
// field by field, so only the order of the numbers matters, not the layout
// of the lines. Entries are numbered from 1 and their positions packed from
// coordinate record 6 on.
#include <cstdint>
#include <optional>
#include <string>

#include "database/coordinate_file_format.h"
#include "database/record_routines.h"
#include "interchange/interchange.h"
#include "prompts/data_base_prompts.h"
#include "prompts/file_numbers.h"
#include "prompts/node_files.h"
#include "textio/console/keyboard.h"
#include "textio/console/screen_control.h"
#include "textio/errors/run_error.h"
#include "textio/files/text_fields.h"

namespace kestrel {

namespace {

constexpr float kImportSecondValue = 1;

struct FileHead {
  DataBaseTitle title;
  CornerPositions corners;
};

FileHead readFileHead(TextFile& file) {
  FileHead head;
  head.title = readField<std::string>(file);
  for (Position& corner : head.corners) {
    corner.x = readField<float>(file);
    corner.y = readField<float>(file);
  }
  return head;
}

// A negative count would move lastUsedRecord back over positions already
// written, so the run ends before anything of this entry is written. The
// message names the entry by the number the file gives it, and is short
// enough to keep the report on one screen row.
[[noreturn]] void refuseNegativeCount(std::int16_t entryNumber) {
  raiseError(kOverflow, "Negative position count in entry " + std::to_string(entryNumber));
}

void importEntry(TextFile& file, const DataBaseFiles& out, IndexHeader& header) {
  std::int16_t entryNumber = readField<std::int16_t>(file);  // checked, not kept
  std::int16_t count = readField<std::int16_t>(file);
  float code = readField<float>(file);
  float valueA = readField<float>(file);
  float valueB = readField<float>(file);
  if (count < 0) refuseNegativeCount(entryNumber);
  float first = header.lastUsedRecord + 1.0f;
  for (int j = 1; j <= count; ++j) {  // wider than the count: 32767 ends the loop
    Position position;
    position.x = readField<float>(file);
    position.y = readField<float>(file);
    writePosition(out, first + float(j) - 1.0f, position);
  }
  header.entryCount = header.entryCount + 1.0f;
  float last = float(count) + header.lastUsedRecord;
  header.lastUsedRecord = last;
  writeEntry(out, header.entryCount, {first, last, code, valueA, valueB});
}

}  // namespace

void importAscii(FileTable& files) {
  clearScreen();
  std::string fileName = askItem<std::string>("ENTER FILENAME FOR INPUT ASCII FILE: ");
  TextFile& file = openTextFile(files, kInputIndexFile, fileName, TextMode::kInput);
  FileHead head = readFileHead(file);
  std::optional<NamedDataBase> output = askOutputDataBase(files);
  if (!output) {
    files.close(kInputIndexFile);
    return;
  }
  const DataBaseFiles& out = output->files;
  IndexHeader header{0, kImportSecondValue, kLastHeadRecord};
  writeHeader(out, header, HeaderPart::kWithTitleAndCorners, head.title, head.corners);
  while (!atEnd(file)) importEntry(file, out, header);
  writeHeader(out, header, HeaderPart::kIndexRecordOnly, head.title, head.corners);
  files.close(kInputIndexFile);
  buildNodeFile(files, out, output->name, header.entryCount);
  closeDataBases(files);
  printOutputEntryCount(header.entryCount);
}

}  // namespace kestrel
