#include "cli/texts_file.h"

#include <fstream>
#include <iterator>
#include <memory>

#include "cli/command_files.h"
#include "interchange/text_records.h"
#include "text/text_file.h"
#include "errors/run_error.h"

namespace kestrel::cli {

namespace {

constexpr std::size_t kMostTextLength = 255;  // what the menu's line input holds
constexpr long kMostTextNumber = 32767;

[[noreturn]] void refuseLine(const std::string& name, int line, const std::string& why, int number = kTypeMismatch) {
  raiseError(number, name + ":" + std::to_string(line) + ": " + why);
}

std::string_view trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// A TEXT as given after its number or "+", unquoted and checked.
std::string textOf(std::string_view given, const std::string& name, int line) {
  std::string_view text = trimmed(given);
  if (!text.empty() && text.front() == '"') {
    if (text.size() < 2 || text.back() != '"') {
      refuseLine(name, line, "a text that begins with a quote must end with one (\"\"...\"\" for quotes kept)");
    }
    text = text.substr(1, text.size() - 2);
  }
  if (text.size() > kMostTextLength) {
    refuseLine(name, line, "a text of " + std::to_string(text.size()) + " characters; the menu takes at most 255");
  }
  for (unsigned char c : text) {
    if (c == '\t') refuseLine(name, line, "a tab, which the menu's line input turns into blanks: write the blanks");
    if (c < 32 || c == 127) {
      refuseLine(name, line, "control character " + std::to_string(c) + ", which the menu's line input cannot take");
    }
  }
  return std::string(text);
}

long numberOf(std::string_view digits, const std::string& name, int line) {
  long number = 0;
  for (char c : digits) {
    number = number * 10 + (c - '0');
    if (number > kMostTextNumber) {
      refuseLine(name, line, "text number " + std::string(digits) + " is past 32767", kOverflow);
    }
  }
  if (number == 0) refuseLine(name, line, "text numbers begin at 1");
  return number;
}

void addLine(NumberedTexts& texts, std::string_view rest, const std::string& name, int line) {
  if (texts.empty()) refuseLine(name, line, "a \"+\" line before any numbered text");
  std::string text = textOf(rest, name, line);
  if (text.empty()) refuseLine(name, line, "an empty \"+\" line; an empty line ends a text in the menu (\" \" is a blank line)");
  NumberedText& last = texts.back();
  if (last.lines.empty()) refuseLine(name, line, "a \"+\" line after a text with no first line");
  last.lines.push_back(std::move(text));
}

void addText(NumberedTexts& texts, std::string_view line, const std::string& name, int at) {
  std::size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  if (digits == 0) refuseLine(name, at, "a line must begin with a text number, \"+\" or \"#\"");
  if (digits < line.size() && line[digits] != ' ') refuseLine(name, at, "a blank must follow the text number");
  long number = numberOf(line.substr(0, digits), name, at);
  if (!texts.empty() && number <= texts.back().number) {
    refuseLine(name, at, "text number " + std::to_string(number) + " is not above " +
                             std::to_string(texts.back().number) + ", the one before");
  }
  NumberedText text{static_cast<std::int16_t>(number), {}, at};
  std::string first = textOf(line.substr(digits), name, at);
  if (!first.empty()) text.lines.push_back(std::move(first));
  texts.push_back(std::move(text));
}

}  // namespace

NumberedTexts parseNumberedTexts(std::string_view content, const std::string& name) {
  NumberedTexts texts;
  int at = 0;
  while (!content.empty()) {
    ++at;
    std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos || line[first] == '#') continue;
    line = line.substr(first);
    if (line[0] == '+') {
      addLine(texts, line.substr(1), name, at);
    } else {
      addText(texts, line, name, at);
    }
  }
  return texts;
}

NumberedTexts readNumberedTexts(const std::string& path, StopToken) {
  checkReadable(path);
  return parseNumberedTexts(readWholeFile(path), path);
}

void checkNumbersAfter(const NumberedTexts& texts, std::int16_t held, const std::string& name) {
  if (texts.empty() || texts.front().number > held) return;
  refuseLine(name, texts.front().lineInFile,
             "text number " + std::to_string(texts.front().number) + " is not above the " + std::to_string(held) +
                 " records the text file holds");
}

std::int16_t textRecordsIn(const std::string& path, StopToken stop) {
  std::unique_ptr<TextFile> file = openInputText(path, stop);
  std::int16_t held = countTextRecords(*file);
  file->close();
  return held;
}

void writeNumberedTexts(TextFile& file, const NumberedTexts& texts) {
  for (const NumberedText& text : texts) {
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
      if (i == 0) {
        writeFirstTextLine(file, text.number, text.lines[i]);
      } else {
        writeContinuationTextLine(file, text.lines[i]);
      }
    }
    endTextRecord(file);
  }
}

}  // namespace kestrel::cli
