/*
 * Turns typed lines into values. An askItem call goes through askUntilValid, which prints the
 * prompt, takes a line from the current console and hands it to the parser for that kind,
 * repeating until the parser returns 0. The two number parsers share parseNumberAnswer and differ
 * in the conversion they pass.
 */
#include "console/keyboard.h"

#include "console/console.h"
#include "errors/run_error.h"
#include "text/number_rules.h"

namespace kestrel {

namespace {

constexpr int kRedoFromStart = -1;

std::size_t skipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && text[at] == ' ') ++at;
  return at;
}

bool onlyBlanksFrom(std::string_view text, std::size_t at) { return skipBlanks(text, at) == text.size(); }

// The line editor leaves the cursor on the typed line, so the line end is added here.
std::string typedLine() {
  std::string line = console().editLine();
  console().screen().lineEnd();
  return line;
}

template <class Kind, class Parse>
Kind askUntilValid(std::string_view prompt, Parse parse) {
  Screen& screen = console().screen();
  for (;;) {
    screen.put(prompt);
    Kind value{};
    int outcome = parse(typedLine(), value);
    if (outcome == 0) return value;
    // An error number, such as an overflow, gets its message on a line of its own first; both
    // kinds of refusal then ask again.
    if (outcome != kRedoFromStart) {
      screen.lineEnd();
      screen.put(errorMessage(outcome));
    }
    screen.lineEnd();
    screen.put("Redo from start");
    screen.lineEnd();
  }
}

// For " 12 " the scan starts at index 1 and has length 2, so everything from index 3 on must be
// blank. An error of the scan is reported before trailing text is looked at.
template <class Kind, class Convert>
int parseNumberAnswer(std::string_view answer, Kind& value, Convert convert) {
  std::size_t at = skipBlanks(answer, 0);
  NumberScan number = scanNumber(answer.substr(at));
  if (number.error != 0) return number.error;
  if (!onlyBlanksFrom(answer, at + number.length)) return kRedoFromStart;
  return convert(number, value);
}

}  // namespace

// Within quotes, commas and blanks belong to the item, and a missing closing quote lets it run to
// the end of the line. Without quotes a comma would mean a second item and is refused. An empty
// answer is valid and gives an empty string. The value may be set even when the answer is refused,
// so callers must heed the result.
int parseStringAnswer(std::string_view answer, std::string& value) {
  std::size_t at = skipBlanks(answer, 0);
  if (at < answer.size() && answer[at] == '"') {
    std::size_t close = answer.find('"', at + 1);
    if (close == std::string_view::npos) {
      value = std::string(answer.substr(at + 1));
      return 0;
    }
    value = std::string(answer.substr(at + 1, close - at - 1));
    return onlyBlanksFrom(answer, close + 1) ? 0 : kRedoFromStart;
  }
  std::size_t comma = answer.find(',', at);
  if (comma != std::string_view::npos) return kRedoFromStart;
  std::string_view item = answer.substr(at);
  while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
  value = std::string(item);
  return 0;
}

int parseIntegerAnswer(std::string_view answer, std::int16_t& value) {
  return parseNumberAnswer(answer, value, convertToInteger16);
}

int parseSingleAnswer(std::string_view answer, float& value) {
  return parseNumberAnswer(answer, value, convertToSingle);
}

template <>
std::string askItem<std::string>(std::string_view prompt) {
  return askUntilValid<std::string>(prompt, parseStringAnswer);
}

template <>
std::int16_t askItem<std::int16_t>(std::string_view prompt) {
  return askUntilValid<std::int16_t>(prompt, parseIntegerAnswer);
}

template <>
float askItem<float>(std::string_view prompt) {
  return askUntilValid<float>(prompt, parseSingleAnswer);
}

std::string readLine() { return typedLine(); }

void waitKey() {
  console().present();
  console().readKey();
}

std::string upperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

}  // namespace kestrel
