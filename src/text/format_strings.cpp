#include "text/format_strings.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "errors/run_error.h"
#include "text/number_text.h"

namespace kestrel {

namespace {

using Wide = unsigned __int128;

// Decimals up to this many are rounded in 128-bit integers: a single's
// 24-bit significand times 10^30 stays below 2^124.
constexpr int kWideDecimals = 30;
// A single's exact decimal expansion has at most 149 digits after the point.
constexpr int kExactFractionDigits = 160;
// Decimals up to this many, for singles below 2^23, are rounded in 64-bit
// integers: a 24-bit significand times 10^11 stays below 2^61.
constexpr int kNarrowDecimals = 11;
constexpr std::uint64_t kPowersOfTen[kNarrowDecimals + 1] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000, 100000000000};
// A "%" form shows the full digits for up to this many positions too many.
constexpr int kLongestShortOverflow = 4;

// ---- Format parsing ----

bool isBlankRunThenBackslash(std::string_view format, std::size_t at, std::size_t& close) {
  std::size_t i = at + 1;
  while (i < format.size() && format[i] == ' ') ++i;
  if (i >= format.size() || format[i] != '\\') return false;
  close = i;
  return true;
}

std::size_t countHashes(std::string_view format, std::size_t at) {
  std::size_t i = at;
  while (i < format.size() && format[i] == '#') ++i;
  return i - at;
}

void addLiteral(FormatDescription& description, char c) {
  auto& pieces = description.pieces;
  if (pieces.empty() || pieces.back().kind != FormatPiece::Kind::kLiteral) pieces.push_back({});
  pieces.back().literal += c;
}

FormatPiece pieceOf(FormatPiece::Kind kind) {
  FormatPiece piece;
  piece.kind = kind;
  return piece;
}

void addField(FormatDescription& description, FormatPiece piece) {
  description.pieces.push_back(std::move(piece));
  description.hasField = true;
}

// ---- Rounding to a number of decimals ----

// The magnitude rounded half away from zero to `decimals` places, from its
// exact binary value: the whole part and exactly `decimals` fraction digits.
struct FixedDigits {
  std::string whole;
  std::string fraction;
};

void appendWide(std::string& out, Wide value, int minimumDigits = 1) {
  char text[48];
  int length = 0;
  while (value != 0 || length < minimumDigits) {
    text[length++] = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  }
  while (length > 0) out += text[--length];
}

Wide powerOfTen(int exponent) {
  Wide power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

// magnitude = significand x 2^exponent exactly, with a significand below 2^24,
// taken straight from the bits of the single.
void splitSingle(float magnitude, std::uint32_t& significand, int& exponent) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(magnitude);
  std::uint32_t biased = (bits >> 23) & 0xFF;
  std::uint32_t fraction = bits & 0x7FFFFF;
  significand = biased == 0 ? fraction : fraction | 0x800000;
  exponent = biased == 0 ? -149 : int(biased) - 150;
}

FixedDigits roundWide(float magnitude, int decimals) {
  std::uint32_t significand = 0;
  int exponent = 0;
  splitSingle(magnitude, significand, exponent);
  FixedDigits out;
  if (exponent >= 0) {  // a whole number (below 2^128)
    appendWide(out.whole, Wide{significand} << exponent);
    out.fraction.assign(static_cast<std::size_t>(decimals), '0');
    return out;
  }
  Wide scaled = Wide{significand} * powerOfTen(decimals);
  int shift = -exponent;
  Wide rounded = 0;
  if (shift < 126) {  // beyond that, scaled / 2^shift is below a quarter
    rounded = scaled >> shift;
    Wide remainder = scaled - (rounded << shift);
    if (remainder >= (Wide{1} << (shift - 1))) ++rounded;
  }
  Wide unit = powerOfTen(decimals);
  appendWide(out.whole, rounded / unit);
  if (decimals > 0) appendWide(out.fraction, rounded % unit, decimals);
  return out;
}

// The same rounding for more decimals than fit the integers above, on the
// exact expansion written out in full.
FixedDigits roundLong(float magnitude, int decimals) {
  char text[400];
  auto result = std::to_chars(text, text + sizeof text, double(magnitude), std::chars_format::fixed,
                              kExactFractionDigits);
  std::string all(text, result.ptr);
  std::size_t point = all.find('.');
  std::string whole = all.substr(0, point);
  std::string fraction = all.substr(point + 1);
  fraction.resize(std::max(fraction.size(), static_cast<std::size_t>(decimals) + 1), '0');
  bool roundUp = fraction[static_cast<std::size_t>(decimals)] >= '5';
  std::string digits = whole + fraction.substr(0, static_cast<std::size_t>(decimals));
  if (roundUp) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[i - 1];
    }
  }
  std::size_t wholeLength = digits.size() - static_cast<std::size_t>(decimals);
  return {digits.substr(0, wholeLength), digits.substr(wholeLength)};
}

FixedDigits roundToDecimals(float magnitude, int decimals) {
  return decimals <= kWideDecimals ? roundWide(magnitude, decimals) : roundLong(magnitude, decimals);
}

// The same rounding in 64-bit integers for the fields that the files of the
// program use: `rounded` is the magnitude times 10^decimals, rounded. False
// when the value (2^23 or more) or the decimals are too large for it.
bool roundNarrow(float magnitude, int decimals, std::uint64_t& rounded) {
  if (decimals > kNarrowDecimals) return false;
  std::uint32_t significand = 0;
  int exponent = 0;
  splitSingle(magnitude, significand, exponent);
  if (exponent >= 0) return false;
  std::uint64_t scaled = significand * kPowersOfTen[decimals];  // below 2^61
  int shift = -exponent;
  rounded = 0;
  if (shift < 62) {  // beyond that, scaled / 2^shift is below a half
    rounded = scaled >> shift;
    std::uint64_t remainder = scaled - (rounded << shift);
    if (remainder >= (std::uint64_t{1} << (shift - 1))) ++rounded;
  }
  return true;
}

// ---- The text of one line ----

// A line as it is built: in a fixed array while it is short, in a string
// beyond that.
class LineText {
 public:
  // Room for `count` more characters, for the caller to fill.
  char* extend(std::size_t count) {
    if (!long_ && size_ + count <= kShort) {
      char* at = short_ + size_;
      size_ += count;
      return at;
    }
    if (!long_) {
      longText_.assign(short_, size_);
      long_ = true;
    }
    std::size_t old = longText_.size();
    longText_.resize(old + count);
    return longText_.data() + old;
  }
  void append(std::string_view text) { std::copy(text.begin(), text.end(), extend(text.size())); }
  void append(std::size_t count, char c) { std::fill_n(extend(count), count, c); }
  void append(char c) { *extend(1) = c; }
  std::string_view view() const { return long_ ? std::string_view(longText_) : std::string_view(short_, size_); }

 private:
  static constexpr std::size_t kShort = 256;
  char short_[kShort];
  std::size_t size_ = 0;
  bool long_ = false;
  std::string longText_;
};

// ---- Digit fields ----

int fieldWidth(const DigitField& field) {
  return field.integerPlaces + (field.hasPoint ? 1 + field.decimalPlaces : 0);
}

// "%", the sign position, integerPlaces - 1 digits, the decimals, "E" and a
// signed exponent of at least two digits: "% 12.346E+06".
std::string exponentialOverflow(const DigitField& field, bool negative, float magnitude) {
  int decimals = field.hasPoint ? field.decimalPlaces : 0;
  int wholeShown = std::max(field.integerPlaces - 1, decimals == 0 ? 1 : 0);
  int significant = wholeShown + decimals;
  DecimalDigits rounded = roundedDigits(double(magnitude), significant);
  int padding = significant - static_cast<int>(rounded.digits.size());
  std::string digits = rounded.digits + std::string(static_cast<std::size_t>(padding), '0');
  int shown = rounded.exponent - padding + decimals;
  std::string text = "%";
  text += negative ? '-' : ' ';
  text += digits.substr(0, static_cast<std::size_t>(wholeShown));
  if (field.hasPoint) text += '.' + digits.substr(static_cast<std::size_t>(wholeShown));
  // At least two digits: a leading 0 stands ready before them.
  char exponentText[16] = {'0'};
  char* exponentDigits = exponentText + 1;
  char* end = std::to_chars(exponentDigits, exponentText + sizeof exponentText, std::abs(shown)).ptr;
  text += 'E';
  text += shown < 0 ? '-' : '+';
  text.append(end - exponentDigits < 2 ? exponentText : exponentDigits, end);
  return text;
}

// Appends the laid-out text of a digit field: `text` is the sign, the
// integer digits and, with a point, the point and the decimals; the sign and
// the integer digits take `wholeLength` of it.
void appendLaidOut(LineText& out, const DigitField& field, bool negative, float magnitude, std::string_view text,
                   int wholeLength) {
  int over = wholeLength - field.integerPlaces;
  if (over > kLongestShortOverflow) {
    out.append(exponentialOverflow(field, negative, magnitude));
    return;
  }
  if (over > 0) {
    out.append('%');
  } else {
    out.append(static_cast<std::size_t>(fieldWidth(field)) - text.size(), ' ');
  }
  out.append(text);
}

// Writes the decimal digits of `value` right to left, ending before `at`,
// and returns where they begin. Nothing for 0.
template <class Unsigned>
char* digitsBefore(char* at, Unsigned value) {
  for (; value != 0; value /= 10) *--at = static_cast<char>('0' + value % 10);
  return at;
}

int digitCount(std::uint32_t value) {
  int count = 1;
  while (count < 10 && value >= kPowersOfTen[count]) ++count;
  return count;
}

// rounded / 10^decimals; the divisors of the interchange fields are constants
// here, so they need no division instruction.
std::uint64_t wholePart(std::uint64_t rounded, int decimals) {
  switch (decimals) {
    case 0: return rounded;
    case 3: return rounded / 1000;
    default: return rounded / kPowersOfTen[decimals];
  }
}

// The narrow path of a digit field: its length is worked out first, and
// its text written into that room from the right.
// False when the field needs the exponential form.
bool appendNarrowField(LineText& out, const DigitField& field, bool negative, bool roomForZero,
                       std::uint64_t rounded) {
  int decimals = field.hasPoint ? field.decimalPlaces : 0;
  // The magnitude is below 2^23, so the integer part fits 32 bits.
  std::uint32_t whole = static_cast<std::uint32_t>(wholePart(rounded, decimals));
  std::uint64_t fraction = rounded - whole * kPowersOfTen[decimals];
  bool zeroShown = whole == 0 && (roomForZero || !field.hasPoint);
  int wholeLength = (negative ? 1 : 0) + (whole == 0 ? (zeroShown ? 1 : 0) : digitCount(whole));
  int over = wholeLength - field.integerPlaces;
  if (over > kLongestShortOverflow) return false;
  int textLength = wholeLength + (field.hasPoint ? 1 + decimals : 0);
  std::size_t length = static_cast<std::size_t>(over > 0 ? 1 + textLength : fieldWidth(field));
  char* start = out.extend(length);
  char* end = start + length;
  char* at = end - decimals;
  char* fractionStart =
      fraction <= UINT32_MAX ? digitsBefore(end, std::uint32_t(fraction)) : digitsBefore(end, fraction);
  std::fill(at, fractionStart, '0');
  if (field.hasPoint) *--at = '.';
  if (zeroShown) *--at = '0';
  at = digitsBefore(at, whole);
  if (negative) *--at = '-';
  if (over > 0) *--at = '%';
  std::fill(start, at, ' ');
  return true;
}

// Appends what the digit field prints for `value`.
void appendDigitField(LineText& out, const DigitField& field, float value) {
  // The sign is taken before rounding: -0.0004 prints as "-0.000".
  bool negative = value < 0;
  float magnitude = std::fabs(value);
  int decimals = field.hasPoint ? field.decimalPlaces : 0;
  // A zero integer part is left out only when the sign leaves it no room.
  bool roomForZero = field.integerPlaces - (negative ? 1 : 0) >= 1;

  std::uint64_t rounded = 0;
  if (roundNarrow(magnitude, decimals, rounded) && appendNarrowField(out, field, negative, roomForZero, rounded)) {
    return;
  }

  FixedDigits wide = roundToDecimals(magnitude, decimals);
  std::string text = negative ? "-" : "";
  if (wide.whole != "0" || roomForZero || !field.hasPoint) text += wide.whole;
  int wholeLength = static_cast<int>(text.size());
  if (field.hasPoint) {
    text += '.';
    text += wide.fraction;
  }
  appendLaidOut(out, field, negative, magnitude, text, wholeLength);
}

// Appends the field's text for the item; false when the item is of the wrong kind.
bool appendField(LineText& out, const FormatPiece& piece, const FormatItem& item) {
  if (piece.kind == FormatPiece::Kind::kDigits) {
    if (const float* single = std::get_if<float>(&item)) {
      appendDigitField(out, piece.digits, *single);
    } else if (const std::int16_t* integer = std::get_if<std::int16_t>(&item)) {
      appendDigitField(out, piece.digits, float(*integer));
    } else {
      return false;
    }
    return true;
  }
  const std::string_view* text = std::get_if<std::string_view>(&item);
  if (text == nullptr) return false;
  if (piece.kind == FormatPiece::Kind::kFirstCharacter) {
    out.append(text->empty() ? ' ' : text->front());
  } else {
    std::size_t width = static_cast<std::size_t>(piece.width);
    std::size_t length = std::min(text->size(), width);
    out.append(text->substr(0, length));
    out.append(width - length, ' ');
  }
  return true;
}

}  // namespace

FormatDescription parseFormat(std::string_view format) {
  FormatDescription description;
  for (std::size_t i = 0; i < format.size();) {
    char c = format[i];
    std::size_t close = 0;
    if (c == '!') {
      addField(description, pieceOf(FormatPiece::Kind::kFirstCharacter));
      ++i;
    } else if (c == '\\' && isBlankRunThenBackslash(format, i, close)) {
      FormatPiece piece = pieceOf(FormatPiece::Kind::kFixedString);
      piece.width = static_cast<int>(close - i + 1);
      addField(description, piece);
      i = close + 1;
    } else if (c == '#' || (c == '.' && i + 1 < format.size() && format[i + 1] == '#')) {
      FormatPiece piece = pieceOf(FormatPiece::Kind::kDigits);
      std::size_t integerPlaces = countHashes(format, i);
      i += integerPlaces;
      piece.digits.integerPlaces = static_cast<int>(integerPlaces);
      if (i < format.size() && format[i] == '.') {
        std::size_t decimalPlaces = countHashes(format, i + 1);
        piece.digits.hasPoint = true;
        piece.digits.decimalPlaces = static_cast<int>(decimalPlaces);
        i += 1 + decimalPlaces;
      }
      addField(description, piece);
    } else {
      addLiteral(description, c);
      ++i;
    }
  }
  return description;
}

void printFormatted(PrintTarget& target, const FormatDescription& format, std::span<const FormatItem> items) {
  if (!format.hasField) raiseError(kIllegalFunctionCall);
  // The line is built whole and put at once.
  LineText line;
  std::size_t next = 0;
  for (std::size_t at = 0;;) {
    const FormatPiece& piece = format.pieces[at];
    if (piece.kind == FormatPiece::Kind::kLiteral) {
      line.append(piece.literal);
    } else {
      if (next == items.size()) break;
      if (!appendField(line, piece, items[next++])) {
        target.put(line.view());  // what came before the item stays printed
        raiseError(kTypeMismatch);
      }
    }
    if (++at == format.pieces.size()) {
      if (next == items.size()) break;
      at = 0;
    }
  }
  target.put(line.view());
  target.lineEnd();
}

void printFormatted(PrintTarget& target, const FormatDescription& format, std::initializer_list<FormatItem> items) {
  printFormatted(target, format, std::span<const FormatItem>(items.begin(), items.size()));
}

void printFormatted(PrintTarget& target, std::string_view format, std::span<const FormatItem> items) {
  printFormatted(target, parseFormat(format), items);
}

void printFormatted(PrintTarget& target, std::string_view format, std::initializer_list<FormatItem> items) {
  printFormatted(target, parseFormat(format), std::span<const FormatItem>(items.begin(), items.size()));
}

}  // namespace kestrel
