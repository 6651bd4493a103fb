// Keyboard input: one item after a prompt (refused with "Redo from start" when
// it is not a valid item), a whole typed line, a single key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

// askItem<std::string>, askItem<std::int16_t> or askItem<float>: prints the
// prompt exactly as given and reads one item of that kind.
template <class Kind>
Kind askItem(std::string_view prompt);

template <> std::string askItem<std::string>(std::string_view prompt);
template <> std::int16_t askItem<std::int16_t>(std::string_view prompt);
template <> float askItem<float>(std::string_view prompt);

// A whole line exactly as typed (blanks kept), then a line end on the screen.
std::string readLine();

// Waits for one key press and shows nothing.
void waitKey();

// Letters a to z become A to Z; every other byte stays.
std::string upperCase(std::string_view text);

// The answer to a typed line, split as keyboard item input splits it; exposed
// for the tests. Returns 0 when valid, the error number of the message to show
// first (kOverflow, kTypeMismatch) or -1 for a plain "Redo from start".
int parseStringAnswer(std::string_view answer, std::string& value);
int parseIntegerAnswer(std::string_view answer, std::int16_t& value);
int parseSingleAnswer(std::string_view answer, float& value);

}  // namespace kestrel
