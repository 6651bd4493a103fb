// Menu choice 7: writes typed texts as numbered records of the text file for
// the 500 codes, a new file or one continued.
#include <cstdint>
#include <string>

#include "console/keyboard.h"
#include "console/screen_control.h"
#include "console/screen_print.h"
#include "interchange/text_records.h"
#include "menu/menu_choices.h"
#include "numbered_files/file_numbers.h"
#include "numbered_files/numbered_opens.h"
#include "text/text_file.h"

namespace kestrel {

namespace {

constexpr int kTextFile = kInputIndexFile;

enum Option : std::int16_t { kSingleLine = 1, kMultipleLine = 2, kFinished = 3 };

// An empty text has no field to go in: the record is its terminator alone,
// as for a multi-line record whose first line is empty.
void singleLineRecord(TextFile& file, std::int16_t number) {
  printLine("ENTER TEXT FOLLOWED BY CARRIAGE RETURN");
  std::string text = readLine();
  if (!text.empty()) writeFirstTextLine(file, number, text);
  endTextRecord(file);
}

void multipleLineRecord(TextFile& file, std::int16_t number) {
  printLine("ENTER EACH LINE FOLLOWED BY A CARRIAGE RETURN");
  printLine("TO GENERATE A BLANK LINE ENTER A SPACE(BLANK) CARRIAGE RETURN");
  printLine("CARRIAGE RETURN ONLY ON A LINE INDICATES END OF ENTRY");
  for (bool first = true;; first = false) {
    std::string text = readLine();
    if (text.empty()) break;
    if (first) {
      writeFirstTextLine(file, number, text);
    } else {
      writeContinuationTextLine(file, text);
    }
  }
  endTextRecord(file);
}

// Every answer uses up a number, valid or not.
std::int16_t askOption(std::int16_t& textNumber) {
  for (;;) {
    std::int16_t option = askItem<std::int16_t>("ENTER OPTION (1=SINGLE LINE, 2=MULTIPLE LINE, 3=FINISHED): ");
    textNumber = nextTextNumber(textNumber);
    if (option >= kSingleLine && option <= kFinished) return option;
    printLine("INVALID OPTION - TRY AGAIN");
  }
}

// One record for every "EOT" field already in the file.
std::int16_t countTerminators(FileTable& files, const std::string& name) {
  std::int16_t count = countTextRecords(openTextFile(files, kTextFile, name, TextMode::kInput));
  files.close(kTextFile);
  return count;
}

}  // namespace

void formatTextFile(FileTable& files) {
  clearScreen();
  std::string append = upperCase(askItem<std::string>("DO YOU WANT TO APPEND DATA TO EXISTING FILE?(Y/N): "));
  std::string name = askItem<std::string>("ENTER FILENAME: ");
  std::int16_t textNumber = 0;
  if (append == "Y") {
    textNumber = countTerminators(files, name);
  }
  TextFile& file = openTextFile(files, kTextFile, name, append == "Y" ? TextMode::kAppend : TextMode::kOutput);
  for (;;) {
    clearScreen();
    std::int16_t option = askOption(textNumber);
    if (option == kFinished) break;
    if (option == kSingleLine) {
      singleLineRecord(file, textNumber);
    } else {
      multipleLineRecord(file, textNumber);
    }
  }
  files.close(kTextFile);
}

}  // namespace kestrel
