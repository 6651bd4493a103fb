// How a number becomes text on the screen and in print lists: a sign position
// ("-" or a blank), then at most 7 significant digits in fixed or exponential
// form ("  .5", " 1.234568E+07").
#pragma once

#include <cstdint>
#include <string>

namespace kestrel {

std::string numberText(float value);
std::string numberText(std::int16_t value);

// The magnitude of `value` rounded half away from zero to `significant` digits,
// from its exact decimal expansion: digits without trailing zeros (at least one)
// and the exponent of the last digit, so that magnitude = digits x 10^exponent.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
};
DecimalDigits roundedDigits(double magnitude, int significant);

}  // namespace kestrel
