// Field input from a text file open for reading: blanks before a field are
// skipped; a field ends at a comma or a line end (a number field also at a
// blank), and one comma or one line end after it is taken with it. A line
// ends at CR, CR LF or a lone LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/text_file.h"

namespace kestrel {

// readField<std::string>, readField<std::int16_t> or readField<float>. A field
// begun at the end of the file ends the run with Input past end of file; a
// number that does not fit its kind with Type mismatch or Overflow.
template <class Kind>
Kind readField(TextFile& file);

template <> std::string readField<std::string>(TextFile& file);
template <> std::int16_t readField<std::int16_t>(TextFile& file);
template <> float readField<float>(TextFile& file);

// True when no byte remains before the end of the file (or its first Ctrl-Z).
bool atEnd(TextFile& file);

// A plain decimal: an optional sign, then at most 10 characters of digits
// and at most one point, with at least one digit. `digits` is the integer
// the digits make, the point left out, and `decimals` how many stand after
// the point. Number fields of this form, followed by blanks and a comma or
// a line end, are read without the number rules.
struct PlainField {
  bool negative = false;
  std::uint64_t digits = 0;
  int decimals = 0;
};
// Such a field at the start of `bytes`, with the blanks before it and the
// blanks and the comma or line end after it: the bytes that reading it takes,
// or 0 when it is not of this form or may go on past `bytes`.
std::size_t scanPlainField(std::string_view bytes, PlainField& field);

namespace plain_field_detail {
// Powers of ten that a single holds exactly (5^10 is below 2^24).
inline constexpr float kExactPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                              1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
// Integers up to 2^24 are singles exactly.
inline constexpr std::uint64_t kLargestExactInteger = 16777216;
}  // namespace plain_field_detail

// Its value as readField gives it; false where only readField can say (a
// value that is not exact in this form, a 16-bit integer out of range).
// Inline, so that readers of many fields at once give the same values
// without a call for each.
//
// A single: one exact single divided by another, so the division rounds it
// to single precision once, as the number rules do.
inline bool plainFieldValue(const PlainField& number, float& value) {
  if (number.digits > plain_field_detail::kLargestExactInteger) return false;
  if (number.digits == 0) {
    value = 0.0f;  // a zero reads as +0, whatever its sign
    return true;
  }
  float magnitude = float(number.digits);
  if (number.decimals > 0) magnitude = magnitude / plain_field_detail::kExactPowersOfTen[number.decimals];
  value = number.negative ? -magnitude : magnitude;
  return true;
}

// A 16-bit integer, when it is whole and in range.
inline bool plainFieldValue(const PlainField& number, std::int16_t& value) {
  if (number.decimals > 0 || number.digits > 32768) return false;
  std::int32_t signedValue = number.negative ? -std::int32_t(number.digits) : std::int32_t(number.digits);
  if (signedValue > INT16_MAX) return false;
  value = static_cast<std::int16_t>(signedValue);
  return true;
}

}  // namespace kestrel
