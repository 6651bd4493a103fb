/*
 * Builds records line by line through print formats and counts those already in a file by their
 * terminator fields. A record is an optional first line with its number, any continuation lines,
 * then the terminator, and the caller must keep that order.
 */
#include "interchange/text_records.h"

#include <cstdint>
#include <initializer_list>
#include <string>

#include "errors/run_error.h"
#include "text/format_strings.h"
#include "text/print.h"
#include "text/text_entry_file.h"
#include "text/text_fields.h"

namespace kestrel {

namespace {

constexpr std::string_view kQuote = "\"";
constexpr std::string_view kComma = ",";

// The text takes a field exactly as wide as itself: "!" for one character,
// a backslash field for more.
std::string textField(std::size_t length) {
  // A backslash field is at least two wide, so one character needs "!"; length 3 gives a
  // backslash, a blank and a backslash. The length must be at least 1, since an empty string has
  // no front or back.
  if (length == 1) return "!";
  std::string field(length, ' ');
  field.front() = field.back() = '\\';
  return field;
}

void writeLine(TextFile& file, const std::string& format, std::initializer_list<FormatItem> items) {
  printFormatted(file, format, items);
  file.flush();
}

}  // namespace

std::int16_t nextTextNumber(std::int16_t number) {
  // Checked before the addition, because 32768 cast back to 16 bits would become -32768.
  if (number == INT16_MAX) raiseError(kOverflow);
  return static_cast<std::int16_t>(number + 1);
}

std::int16_t countTextRecords(TextFile& file) {
  std::int16_t count = 0;
  while (!atEnd(file)) {
    if (readField<std::string>(file) == kTextEndField) count = nextTextNumber(count);
  }
  return count;
}

void writeFirstTextLine(TextFile& file, std::int16_t number, std::string_view text) {
  // Number 12 with text ABC prints as two blanks, 12, a comma and "ABC" in quotes.
  writeLine(file, "####!!" + textField(text.size()) + "!", {number, kComma, kQuote, text, kQuote});
}

void writeContinuationTextLine(TextFile& file, std::string_view text) {
  // The five blanks stand in for the four-digit number and its comma, so the opening quotes line
  // up.
  writeLine(file, "     !" + textField(text.size()) + "!", {kQuote, text, kQuote});
}

void endTextRecord(TextFile& file) {
  printItem(file, kTextEndLine, Separator::kEnd);
  file.flush();
}

}  // namespace kestrel
