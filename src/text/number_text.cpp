/*
 * Writes a number as a sign position and digits. Whole singles below ten million in size and
 * 16-bit integers have their digits written out directly; other singles are cut to 7 digits by
 * roundedDigits, and layout then picks fixed or exponential form. layout relies on trailing zeros
 * being gone, since they would count in the widths it tests.
 */
#include "text/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kestrel {

// The magnitude must not be negative, as a minus sign would be taken for a digit, and significant
// must lie from 1 to 130, as the digit after the last one kept is read.
DecimalDigits roundedDigits(double magnitude, int significant) {
  if (magnitude == 0) return {"0", 0};
  // 130 digits hold the whole exact expansion of any single, so the rounding
  // below sees the true digits, not an already rounded text.
  char text[200];
  auto result = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 130);
  std::string_view all(text, static_cast<std::size_t>(result.ptr - text));
  std::size_t ePos = all.find('e');
  int exponent = std::atoi(std::string(all.substr(ePos + 1)).c_str());
  std::string mantissa;
  for (char c : all.substr(0, ePos)) {
    if (c != '.') mantissa += c;
  }
  std::string digits = mantissa.substr(0, static_cast<std::size_t>(significant));
  bool roundUp = mantissa[static_cast<std::size_t>(significant)] >= '5';
  if (roundUp) {
    int i = significant - 1;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
    // Every kept digit was a 9: 9.96 to 2 digits goes from 99 to 00, then to 10 with the exponent
    // one higher.
    if (i < 0) {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++exponent;
    } else {
      ++digits[static_cast<std::size_t>(i)];
    }
  }
  int last = exponent - (significant - 1);
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++last;
  }
  return {digits, last};
}

namespace {

std::string layout(bool negative, const DecimalDigits& d) {
  std::string text(1, negative ? '-' : ' ');
  int n = static_cast<int>(d.digits.size());
  int e = d.exponent;
  // n + e is the count of digits before the point. .0000001 has e = -7 and stays fixed; 1.5E-07
  // has digits 15 and e = -8 and does not.
  if (std::abs(e) <= 7 && n + e <= 7) {
    if (n + e >= 1) {
      if (e >= 0) {
        text += d.digits + std::string(static_cast<std::size_t>(e), '0');
      } else {
        text += d.digits.substr(0, static_cast<std::size_t>(n + e));
        text += '.';
        text += d.digits.substr(static_cast<std::size_t>(n + e));
      }
    } else {
      text += '.';
      text += std::string(static_cast<std::size_t>(-(n + e)), '0');
      text += d.digits;
    }
    return text;
  }
  text += d.digits[0];
  if (n > 1) {
    text += '.';
    text += d.digits.substr(1);
  }
  int shown = n - 1 + e;
  char exponentText[16];
  std::snprintf(exponentText, sizeof exponentText, "E%c%02d", shown < 0 ? '-' : '+', std::abs(shown));
  return text + exponentText;
}

}  // namespace

std::string numberText(float value) {
  // A whole number of up to 7 digits, such as a counter, shows as its digits.
  if (value > -1e7f && value < 1e7f && value == std::trunc(value)) {
    // Negative zero ends up here too and gets the blank, since it is not below zero.
    char text[9] = {value < 0 ? '-' : ' '};
    char* end = std::to_chars(text + 1, text + sizeof text, static_cast<long>(std::fabs(value))).ptr;
    return std::string(text, end);
  }
  return layout(std::signbit(value) && value != 0, roundedDigits(std::fabs(double(value)), 7));
}

std::string numberText(std::int16_t value) {
  std::string text(1, value < 0 ? '-' : ' ');
  // Widened first, so that -32768 has a magnitude that fits.
  return text + std::to_string(std::abs(int(value)));
}

}  // namespace kestrel
