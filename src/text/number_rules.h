// The number rules shared by typed answers and the number fields of text
// files: an optional sign, digits with at most one ".", an optional exponent
// ("E" or "D"), at most 18 significant digits, and one optional type mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

struct NumberScan {
  std::size_t length = 0;  // characters taken by the number and its type mark
  bool negative = false;
  std::string digits;      // significant digits, no leading or trailing zeros; empty for zero
  long exponent = 0;       // magnitude = digits x 10^exponent
  int error = 0;           // kTypeMismatch for a type mark that does not fit the number
};

// Reads the number at the start of `text`; text that does not begin with a
// number reads as 0 with length 0 (unless a type mark stands there).
NumberScan scanNumber(std::string_view text);

// Rounded to single precision once; 0 on success, else kOverflow.
int convertToSingle(const NumberScan& number, float& value);
// Rounded to the nearest whole number, a half to the even one; 0 or kOverflow.
int convertToInteger16(const NumberScan& number, std::int16_t& value);

}  // namespace kestrel
