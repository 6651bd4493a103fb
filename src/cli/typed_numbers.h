// Numbers given on the command line where the menu asks for them (codes,
// degrees), read by the menu's own rules for a typed answer
// (parseSingleAnswer): blanks around the number, "E" or "D" exponents and
// type marks taken, anything else refused as the menu refuses it.
#pragma once

#include <string>
#include <vector>

namespace kestrel::cli {

// Why `text` is not a number the menu would take, or "" when it is.
std::string typedNumberProblem(const std::string& text);
// The single the menu would read from `text`, which must be one.
float typedNumber(const std::string& text);

// Why `text` is no code for --codes, or "" when it is: a number above 0
// (the menu's 0 ends the codes and a negative one stands for every entry,
// which --all says).
std::string codeProblem(const std::string& text);
std::vector<float> typedCodes(const std::vector<std::string>& texts);

}  // namespace kestrel::cli
