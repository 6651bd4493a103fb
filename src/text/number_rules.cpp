/*
 * Splits a number's text into a sign, a run of significant digits and a power of ten, and turns
 * that form into a single or a 16-bit integer. scanNumber comes first and does no rounding, so
 * each converter rounds just once, from the decimal digits. The converters do not look at the
 * scan's error field, so a caller has to check it before using a converted value. On overflow they
 * leave the output argument as it was.
 */
#include "text/number_rules.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "errors/run_error.h"

namespace kestrel {

namespace {

constexpr std::size_t kSignificantDigits = 18;
constexpr long kExponentLimit = 100000;  // far beyond any single; keeps the sum bounded

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whole when no digit stands after the point; in the 16-bit range when, in
// addition, the value lies within -32768 to 32767.
bool isWhole(const NumberScan& n) { return n.digits.empty() || n.exponent >= 0; }

bool isInteger16(const NumberScan& n) {
  if (!isWhole(n)) return false;
  if (n.digits.empty()) return true;
  if (static_cast<long>(n.digits.size()) + n.exponent > 5) return false;
  long value = std::stol(n.digits);
  for (long i = 0; i < n.exponent; ++i) value *= 10;
  return n.negative ? value <= 32768 : value <= 32767;
}

}  // namespace

NumberScan scanNumber(std::string_view text) {
  NumberScan n;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '%' || text[i] == '&')) {
    n.length = 1;
    n.error = kTypeMismatch;
    return n;
  }
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) n.negative = text[i++] == '-';
  bool seenPoint = false;
  long pointShift = 0;   // digits taken after the point
  long dropped = 0;      // significant digits beyond the 18 kept, before the point
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.' && !seenPoint) { seenPoint = true; continue; }
    if (!isDigit(c)) break;
    // Leading zeros are not stored, but after the point they still shift the exponent: .05 gives
    // digits 5 and a shift of 2.
    if (n.digits.empty() && c == '0') {
      if (seenPoint) ++pointShift;
      continue;
    }
    if (n.digits.size() < kSignificantDigits) {
      n.digits += c;
      if (seenPoint) ++pointShift;
    } else if (!seenPoint) {
      ++dropped;
    }
  }
  long exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    for (; i < text.size() && isDigit(text[i]); ++i) {
      // Past the limit further digits are still taken from the text but no longer counted, so the
      // exponent stays at 999999 or below.
      if (exponent < kExponentLimit) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }
  // 12.50E3 arrives as digits 1250 with 3 - 2 = 1, and the loop below makes that 125 with exponent
  // 2.
  n.exponent = exponent - pointShift + dropped;
  while (!n.digits.empty() && n.digits.back() == '0') {
    n.digits.pop_back();
    ++n.exponent;
  }
  if (n.digits.empty()) n.exponent = 0;
  if (i < text.size()) {
    char mark = text[i];
    if (mark == '!' || mark == '#') {
      ++i;
    } else if (mark == '%' || mark == '&') {
      ++i;
      // The & mark asks just for a whole number, so 40000& passes here and convertToInteger16
      // reports the overflow.
      if (mark == '%' ? !isInteger16(n) : !isWhole(n)) n.error = kTypeMismatch;
    }
  }
  n.length = i;
  return n;
}

int convertToSingle(const NumberScan& n, float& value) {
  if (n.digits.empty()) {
    value = 0.0f;
    return 0;
  }
  long magnitude = static_cast<long>(n.digits.size()) + n.exponent;  // decimal digits before the point
  if (magnitude > 40) return kOverflow;
  if (magnitude < -50) {
    value = 0.0f;
    return 0;
  }
  std::string text = n.digits + "e" + std::to_string(n.exponent);
  float parsed = 0.0f;
  auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // from_chars gives this one code for too large and too small alike and leaves parsed alone, so
  // the digit count tells them apart: 1E39 has 40, 1E-48 has -47.
  if (result.ec == std::errc::result_out_of_range) {
    if (magnitude > 0) return kOverflow;
    parsed = 0.0f;  // too small for a single: it reads as zero
  }
  if (std::isinf(parsed)) return kOverflow;
  value = n.negative ? -parsed : parsed;
  return 0;
}

int convertToInteger16(const NumberScan& n, std::int16_t& value) {
  if (n.digits.empty()) {
    value = 0;
    return 0;
  }
  long wholeDigits = static_cast<long>(n.digits.size()) + n.exponent;
  if (wholeDigits > 5) return kOverflow;
  long whole = 0;
  std::string fraction;
  if (wholeDigits <= 0) {
    // .05 has wholeDigits -1, so the fraction becomes 05 and its first digit falls below a half.
    fraction = std::string(static_cast<std::size_t>(-wholeDigits), '0') + n.digits;
  } else if (n.exponent >= 0) {
    whole = std::stol(n.digits);
    for (long i = 0; i < n.exponent; ++i) whole *= 10;
  } else {
    whole = std::stol(n.digits.substr(0, static_cast<std::size_t>(wholeDigits)));
    fraction = n.digits.substr(static_cast<std::size_t>(wholeDigits));
  }
  // fraction has no trailing zeros, so it is exactly a half only when it is "5".
  if (!fraction.empty()) {
    if (fraction[0] > '5' || (fraction[0] == '5' && (fraction.size() > 1 || whole % 2 == 1))) ++whole;
  }
  long signedValue = n.negative ? -whole : whole;
  // Checked after rounding: 32767.5 goes up to 32768 and overflows, while -32768.5 goes to the
  // even -32768 and fits.
  if (signedValue < -32768 || signedValue > 32767) return kOverflow;
  value = static_cast<std::int16_t>(signedValue);
  return 0;
}

}  // namespace kestrel
