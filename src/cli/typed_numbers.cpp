/*
 * Passes command-line text through parseSingleAnswer and turns the outcome into either a message,
 * empty for a good number, or the number itself. The functions giving a number raise Type mismatch
 * on bad text, so a caller wanting the message asks for the problem first.
 */
#include "cli/typed_numbers.h"

#include "console/keyboard.h"
#include "errors/run_error.h"

namespace kestrel::cli {

namespace {

constexpr int kRedoFromStart = -1;

}  // namespace

std::string typedNumberProblem(const std::string& text) {
  float value = 0;
  int outcome = parseSingleAnswer(text, value);
  if (outcome == 0) return "";
  if (outcome == kRedoFromStart) return "\"" + text + "\" is not a number";
  return "\"" + text + "\": " + std::string(errorMessage(outcome));
}

float typedNumber(const std::string& text) {
  float value = 0;
  if (parseSingleAnswer(text, value) != 0) raiseError(kTypeMismatch, typedNumberProblem(text));
  return value;
}

std::string codeProblem(const std::string& text) {
  std::string problem = typedNumberProblem(text);
  if (!problem.empty()) return problem;
  // Text such as "0" or "-3" passes the number test and is refused here.
  if (!(typedNumber(text) > 0)) return "code " + text + " is not above 0 (--all takes every entry)";
  return "";
}

// Checks that each text is a number, not that it is above 0; that rule is codeProblem's.
std::vector<float> typedCodes(const std::vector<std::string>& texts) {
  std::vector<float> codes;
  codes.reserve(texts.size());
  for (const std::string& text : texts) codes.push_back(typedNumber(text));
  return codes;
}

}  // namespace kestrel::cli
