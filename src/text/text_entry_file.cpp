/*
 * Turns the bytes of a record file into a map from number to text lines in two passes. textLines
 * first splits and classifies the lines, raising at one that has no known form; parseTextEntryFile
 * then groups them, which needs the list because a terminator's meaning depends on the line after
 * it. The lines are views into the caller's bytes until they are copied into the records.
 */
#include "text/text_entry_file.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>

#include "errors/run_error.h"
#include "text/text_file.h"

namespace kestrel {

namespace {

constexpr char kCtrlZ = 26;
constexpr std::string_view kContinuationStart = "     \"";
constexpr std::size_t kMostNumberDigits = 5;

enum class LineKind { kFirst, kContinuation, kEnd };

struct TextLine {
  LineKind kind;
  std::int16_t number = 0;  // of a first line
  std::string_view text;
  std::size_t lineNumber = 0;
};

// The text between the quote at `open` and the quote that ends the line.
std::optional<std::string_view> quotedText(std::string_view line, std::size_t open) {
  // The length test keeps one quote from serving as both ends: 1," is refused, while 1,"" is an
  // empty text. Quotes in between are left in.
  if (line.size() < open + 2 || line[open] != '"' || line.back() != '"') return std::nullopt;
  return line.substr(open + 1, line.size() - open - 2);
}

std::optional<TextLine> firstLine(std::string_view line) {
  std::size_t at = line.find_first_not_of(' ');
  if (at == std::string_view::npos) return std::nullopt;
  if (line[at] == '%') ++at;
  const std::size_t digits = at;
  std::int32_t number = 0;
  while (at < line.size() && at - digits < kMostNumberDigits && line[at] >= '0' && line[at] <= '9') {
    number = 10 * number + (line[at++] - '0');
  }
  // A sixth digit fails here too, as the loop stops after five and then finds no comma.
  if (at == digits || number > INT16_MAX || at >= line.size() || line[at] != ',') return std::nullopt;
  std::optional<std::string_view> text = quotedText(line, at + 1);
  if (!text) return std::nullopt;
  return TextLine{LineKind::kFirst, static_cast<std::int16_t>(number), *text, 0};
}

std::optional<TextLine> lineOf(std::string_view line) {
  // Tested first, because the terminator also has the form of a continuation line.
  if (line == kTextEndLine) return TextLine{LineKind::kEnd, 0, {}, 0};
  if (line.starts_with(kContinuationStart)) {
    std::optional<std::string_view> text = quotedText(line, kContinuationStart.size() - 1);
    if (!text) return std::nullopt;
    return TextLine{LineKind::kContinuation, 0, *text, 0};
  }
  return firstLine(line);
}

[[noreturn]] void refuseLine(const std::string& name, std::size_t lineNumber, const char* why) {
  raiseDamage(kIllegalFunctionCall, {name, "line " + std::to_string(lineNumber)}, why);
}

// Every line that is not empty, in order; the bytes end at the first Ctrl-Z.
std::vector<TextLine> textLines(std::string_view bytes, const std::string& name) {
  bytes = bytes.substr(0, bytes.find(kCtrlZ));
  std::vector<TextLine> lines;
  std::size_t lineNumber = 0;
  while (!bytes.empty()) {
    // Empty lines are counted too, so the number in an error matches the file.
    ++lineNumber;
    std::size_t end = bytes.find_first_of("\r\n");
    std::string_view line = bytes.substr(0, end);
    std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    // Without this each CR LF would count as two lines.
    if (end != std::string_view::npos && bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n') ++next;
    bytes.remove_prefix(next);
    if (line.empty()) continue;
    std::optional<TextLine> read = lineOf(line);
    if (!read) refuseLine(name, lineNumber, "not a line of a text file for the 500 codes");
    read->lineNumber = lineNumber;
    lines.push_back(*read);
  }
  return lines;
}

}  // namespace

TextEntryTexts parseTextEntryFile(std::string_view bytes, const std::string& name) {
  std::vector<TextLine> lines = textLines(bytes, name);
  TextEntryTexts texts;
  std::vector<std::string> passedOver;  // a record whose number came before
  // Continuation lines are added to this record; null means none is open. Map entries stay in
  // place as others are added, so the pointer holds.
  std::vector<std::string>* record = nullptr;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextLine& line = lines[i];
    switch (line.kind) {
      case LineKind::kFirst: {
        auto [place, isNew] = texts.try_emplace(line.number);
        passedOver.clear();
        // A repeated number still opens a record, so its continuation lines are swallowed and not
        // refused.
        record = isNew ? &place->second : &passedOver;
        record->emplace_back(line.text);
        break;
      }
      case LineKind::kContinuation:
        if (!record) refuseLine(name, line.lineNumber, "a continuation line of no record");
        record->emplace_back(line.text);
        break;
      case LineKind::kEnd:
        // After 1,"A" the lines "EOT", "B", "EOT" give A, EOT, B: the first EOT has a continuation
        // line after it, the second closes the record.
        if (record && i + 1 < lines.size() && lines[i + 1].kind == LineKind::kContinuation) {
          record->emplace_back(kTextEndField);
        } else {
          record = nullptr;
        }
        break;
    }
  }
  return texts;
}

TextEntryTexts readTextEntryFile(const std::string& path) {
  // The probe applies the name and file kind checks that readWholeFile does not make itself.
  if (int refusal = probeReadable(path)) raiseFileError(refusal, {path});
  return parseTextEntryFile(readWholeFile(path), path);
}

}  // namespace kestrel
