// Menu choice 7: writes typed texts as numbered records of the text file for
// the 500 codes, a new file or one continued. A record is its first line
// (number, comma, quoted text), its continuation lines and the line "EOT".
#include <cstdint>
#include <string>

#include "interchange/interchange.h"
#include "prompts/file_numbers.h"
#include "textio/console/keyboard.h"
#include "textio/console/screen_control.h"
#include "textio/console/screen_print.h"
#include "textio/format/print.h"
#include "textio/errors/run_error.h"
#include "textio/files/text_entry_file.h"
#include "textio/files/text_fields.h"
#include "textio/format/format_strings.h"

namespace kestrel {

namespace {

constexpr int kTextFile = kInputIndexFile;
constexpr std::string_view kQuote = "\"";
constexpr std::string_view kComma = ",";

enum Option : std::int16_t { kSingleLine = 1, kMultipleLine = 2, kFinished = 3 };

std::int16_t nextNumber(std::int16_t number) {
  if (number == INT16_MAX) raiseError(kOverflow);
  return static_cast<std::int16_t>(number + 1);
}

// One "EOT" field for every record already in the file.
std::int16_t countTerminators(FileTable& files, const std::string& name) {
  TextFile& file = openTextFile(files, kTextFile, name, TextMode::kInput);
  std::int16_t count = 0;
  while (!atEnd(file)) {
    if (readField<std::string>(file) == kTextEndField) count = nextNumber(count);
  }
  files.close(kTextFile);
  return count;
}

// The text takes a field exactly as wide as itself: "!" for one character,
// a backslash field for more.
std::string textField(std::size_t length) {
  if (length == 1) return "!";
  return "\\" + std::string(length - 2, ' ') + "\\";
}

void writeLine(TextFile& file, const std::string& format, std::initializer_list<FormatItem> items) {
  printFormatted(file, format, items);
  file.flush();
}

void writeFirstLine(TextFile& file, std::int16_t number, std::string_view text) {
  writeLine(file, "####!!" + textField(text.size()) + "!", {number, kComma, kQuote, text, kQuote});
}

void writeContinuationLine(TextFile& file, std::string_view text) {
  writeLine(file, "     !" + textField(text.size()) + "!", {kQuote, text, kQuote});
}

void writeTerminatorLine(TextFile& file) {
  printItem(file, kTextEndLine, Separator::kEnd);
  file.flush();
}

// An empty text has no field to go in: the record is its terminator alone,
// as for a multi-line record whose first line is empty.
void singleLineRecord(TextFile& file, std::int16_t number) {
  printLine("ENTER TEXT FOLLOWED BY CARRIAGE RETURN");
  std::string text = readLine();
  if (!text.empty()) writeFirstLine(file, number, text);
  writeTerminatorLine(file);
}

void multipleLineRecord(TextFile& file, std::int16_t number) {
  printLine("ENTER EACH LINE FOLLOWED BY A CARRIAGE RETURN");
  printLine("TO GENERATE A BLANK LINE ENTER A SPACE(BLANK) CARRIAGE RETURN");
  printLine("CARRIAGE RETURN ONLY ON A LINE INDICATES END OF ENTRY");
  for (bool first = true;; first = false) {
    std::string text = readLine();
    if (text.empty()) break;
    if (first) {
      writeFirstLine(file, number, text);
    } else {
      writeContinuationLine(file, text);
    }
  }
  writeTerminatorLine(file);
}

// Every answer uses up a number, valid or not.
std::int16_t askOption(std::int16_t& textNumber) {
  for (;;) {
    std::int16_t option = askItem<std::int16_t>("ENTER OPTION (1=SINGLE LINE, 2=MULTIPLE LINE, 3=FINISHED): ");
    textNumber = nextNumber(textNumber);
    if (option >= kSingleLine && option <= kFinished) return option;
    printLine("INVALID OPTION - TRY AGAIN");
  }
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
