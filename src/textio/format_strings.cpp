/*
 * Parses a format into literal and field pieces and prints items through them. printFormatted
 * walks the pieces in a loop and takes one item per field; putField picks the printing by the kind
 * of piece and the type of item. Digit fields round the exact binary value of the single to
 * decimal digits, then choose between plain text, a "%" in front and an exponential form. Text
 * goes to the target as it is made, so items before a mismatching one have already been put when
 * the error is raised.
 */
#include "textio/format_strings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "textio/number_text.h"
#include "textio/run_error.h"

namespace kestrel {

namespace {

using Wide = unsigned __int128;

// Decimals up to this many are rounded in 128-bit integers: a single's
// 24-bit significand times 10^30 stays below 2^124.
constexpr int kWideDecimals = 30;
// A single's exact decimal expansion has at most 149 digits after the point.
constexpr int kExactFractionDigits = 160;
// A "%" form shows the full digits for up to this many positions too many.
constexpr int kLongestShortOverflow = 4;

// ---- Format parsing ----

bool isBlankRunThenBackslash(std::string_view format, std::size_t at, std::size_t& close) {
  // Only blanks may stand between the two backslashes, and two adjacent ones count as well.
  // `close` is set only on success.
  std::size_t i = at + 1;
  while (i < format.size() && format[i] == ' ') ++i;
  if (i >= format.size() || format[i] != '\\') return false;
  close = i;
  return true;
}

// `at` may equal the format's length, as after a final point; the count is then 0.
std::size_t countHashes(std::string_view format, std::size_t at) {
  std::size_t i = at;
  while (i < format.size() && format[i] == '#') ++i;
  return i - at;
}

// Neighbouring characters share one piece; a new one is started only at the beginning or after a
// field. A default FormatPiece is already a literal.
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

// Fields have to be added through here: printFormatted relies on hasField to know that its loop
// will use up the items.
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

// Digits come out lowest first, so they are collected and then copied in reverse. A minimum above
// 1 gives leading zeros: 5 with a minimum of 3 is "005". The buffer has room for the 39 digits
// that 128 bits can need.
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

// magnitude = significand x 2^exponent exactly, with a significand below 2^24.
void splitSingle(float magnitude, std::uint32_t& significand, int& exponent) {
  int binaryExponent = 0;
  float fraction = std::frexp(magnitude, &binaryExponent);
  // frexp gives a fraction from 0.5 up to 1, and a single has 24 significant bits, so the product
  // is whole and nothing is lost. 0.75 gives 12582912 and exponent -24; zero gives significand 0.
  significand = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
  exponent = binaryExponent - 24;
}

FixedDigits roundWide(float magnitude, int decimals) {
  std::uint32_t significand = 0;
  int exponent = 0;
  splitSingle(magnitude, significand, exponent);
  FixedDigits out;
  if (exponent >= 0) {  // a whole number (below 2^128)
    // The exponent is at most 104 here, so the 24-bit significand still fits in 128 bits after the
    // shift.
    appendWide(out.whole, Wide{significand} << exponent);
    out.fraction.assign(static_cast<std::size_t>(decimals), '0');
    return out;
  }
  // Scaling first makes the wanted decimals part of a whole number. For 0.125 and 2 decimals this
  // is 8388608 x 100 with a shift of 26, which is 12.5.
  Wide scaled = Wide{significand} * powerOfTen(decimals);
  int shift = -exponent;
  Wide rounded = 0;
  if (shift < 126) {  // beyond that, scaled / 2^shift is below a quarter
    rounded = scaled >> shift;
    Wide remainder = scaled - (rounded << shift);
    // The remainder is compared with exactly half of the divisor; equality rounds up, so 12.5
    // becomes 13 and the result is "0" and "13".
    if (remainder >= (Wide{1} << (shift - 1))) ++rounded;
  }
  Wide unit = powerOfTen(decimals);
  appendWide(out.whole, rounded / unit);
  // The minimum length keeps zeros after the point: 0.005 at 3 decimals is the integer 5 and must
  // give "005".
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
  // Makes sure that the digit after the last wanted one exists. The expansion is exact, so zeros
  // added beyond it do not change the value.
  fraction.resize(std::max(fraction.size(), static_cast<std::size_t>(decimals) + 1), '0');
  bool roundUp = fraction[static_cast<std::size_t>(decimals)] >= '5';
  // Whole part and fraction are joined so that a carry can run across the point.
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
  // Counted from the end, so a digit gained by the carry goes to the whole part: 9.99 rounded up
  // at one decimal splits into "10" and "0".
  std::size_t wholeLength = digits.size() - static_cast<std::size_t>(decimals);
  return {digits.substr(0, wholeLength), digits.substr(wholeLength)};
}

FixedDigits roundToDecimals(float magnitude, int decimals) {
  // The integer way is limited by the 128 bits; both ways round a half away from zero.
  return decimals <= kWideDecimals ? roundWide(magnitude, decimals) : roundLong(magnitude, decimals);
}

// ---- Digit fields ----

int fieldWidth(const DigitField& field) {
  return field.integerPlaces + (field.hasPoint ? 1 + field.decimalPlaces : 0);
}

// "%", the sign position, integerPlaces - 1 digits, the decimals, "E" and a
// signed exponent of at least two digits: "% 12.346E+06".
std::string exponentialOverflow(const DigitField& field, bool negative, float magnitude) {
  int decimals = field.hasPoint ? field.decimalPlaces : 0;
  // One whole place is given up to the sign. Without decimals at least one digit must remain, so
  // "#" still shows one.
  int wholeShown = std::max(field.integerPlaces - 1, decimals == 0 ? 1 : 0);
  int significant = wholeShown + decimals;
  DecimalDigits rounded = roundedDigits(double(magnitude), significant);
  // roundedDigits drops trailing zeros, which the field needs back: 1E+09 in "###.###" comes as
  // "1" and is filled to "10000".
  int padding = significant - static_cast<int>(rounded.digits.size());
  std::string digits = rounded.digits + std::string(static_cast<std::size_t>(padding), '0');
  // Moves the exponent from the last digit to the point. For 12345678 in "###.###" the digits are
  // "12346" with exponent 3, and three decimals make it 6: "% 12.346E+06".
  int shown = rounded.exponent - padding + decimals;
  std::string text = "%";
  text += negative ? '-' : ' ';
  text += digits.substr(0, static_cast<std::size_t>(wholeShown));
  if (field.hasPoint) text += '.' + digits.substr(static_cast<std::size_t>(wholeShown));
  char exponentText[16];
  auto end = std::to_chars(exponentText, exponentText + sizeof exponentText, std::abs(shown)).ptr;
  std::string exponentDigits(exponentText, end);
  // to_chars writes no leading zero, so a one-digit exponent gets it here.
  if (exponentDigits.size() < 2) exponentDigits.insert(0, "0");
  return text + 'E' + (shown < 0 ? '-' : '+') + exponentDigits;
}

void putBlanks(PrintTarget& target, std::size_t count) {
  static const std::string kBlanks(64, ' ');
  while (count > 0) {
    // Put in runs of at most 64, so a wide field needs no string of its own size; a count of 0
    // puts nothing.
    std::size_t now = std::min(count, kBlanks.size());
    target.put(std::string_view(kBlanks).substr(0, now));
    count -= now;
  }
}

void putDigitField(PrintTarget& target, const DigitField& field, float value) {
  // The sign is taken before rounding: -0.0004 prints as "-0.000".
  bool negative = value < 0;
  float magnitude = std::fabs(value);
  FixedDigits rounded = roundToDecimals(magnitude, field.hasPoint ? field.decimalPlaces : 0);
  std::string text = negative ? "-" : "";
  bool zeroWhole = rounded.whole == "0";
  // The sign uses up an integer place. 0.5 in "#.##" prints as "0.50", but -0.5 as "-.50", because
  // the zero would overflow the field. Without a point the zero is kept, or no digit would be
  // left.
  bool roomForZero = field.integerPlaces - static_cast<int>(text.size()) >= 1;
  if (!zeroWhole || roomForZero || !field.hasPoint) text += rounded.whole;
  int wholeLength = static_cast<int>(text.size());
  if (field.hasPoint) {
    text += '.';
    text += rounded.fraction;
  }
  // Only the sign and the whole part can be too long, as the fraction has exactly the field's
  // decimals. 12345 in "##" is 3 over and prints as "%12345"; from 5 over the exponential form is
  // used.
  int over = wholeLength - field.integerPlaces;
  if (over > kLongestShortOverflow) {
    target.put(exponentialOverflow(field, negative, magnitude));
    return;
  }
  if (over > 0) {
    target.put("%");
  } else {
    // `over` is not positive here, so the difference cannot be negative: 3.14 in "###.##" gets two
    // blanks.
    putBlanks(target, static_cast<std::size_t>(fieldWidth(field) - static_cast<int>(text.size())));
  }
  target.put(text);
}

void putFixedString(PrintTarget& target, std::string_view text, int width) {
  // A width of 5 prints "Al" with three blanks after it, and cuts "Margaret" to "Marga".
  std::size_t length = std::min(text.size(), static_cast<std::size_t>(width));
  target.put(text.substr(0, length));
  putBlanks(target, static_cast<std::size_t>(width) - length);
}

void putField(PrintTarget& target, const FormatPiece& piece, const FormatItem& item) {
  if (piece.kind == FormatPiece::Kind::kDigits) {
    if (const float* single = std::get_if<float>(&item)) return putDigitField(target, piece.digits, *single);
    if (const std::int16_t* integer = std::get_if<std::int16_t>(&item)) {
      // A single holds every 16-bit integer exactly, so this conversion loses nothing.
      return putDigitField(target, piece.digits, float(*integer));
    }
    raiseError(kTypeMismatch);
  }
  const std::string_view* text = std::get_if<std::string_view>(&item);
  // `text` is dereferenced below, so this depends on raiseError not returning.
  if (text == nullptr) raiseError(kTypeMismatch);
  if (piece.kind == FormatPiece::Kind::kFirstCharacter) {
    target.put(text->empty() ? std::string_view(" ") : text->substr(0, 1));
  } else {
    putFixedString(target, *text, piece.width);
  }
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
      // Both backslashes count towards the width: with two blanks between them it is 4. A
      // backslash without a partner falls through to the literal text.
      piece.width = static_cast<int>(close - i + 1);
      addField(description, piece);
      i = close + 1;
    } else if (c == '#' || (c == '.' && i + 1 < format.size() && format[i + 1] == '#')) {
      // A point opens a field only when a "#" follows it directly; integerPlaces is then 0, as in
      // ".##".
      FormatPiece piece = pieceOf(FormatPiece::Kind::kDigits);
      std::size_t integerPlaces = countHashes(format, i);
      i += integerPlaces;
      piece.digits.integerPlaces = static_cast<int>(integerPlaces);
      if (i < format.size() && format[i] == '.') {
        // After hashes the point belongs to the field even with no hash behind it: "##." has a
        // point and 0 decimals.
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
  // Without a field no item would ever be used up and the loop below would not end. The test also
  // ensures that there is a first piece to read.
  if (!format.hasField) raiseError(kIllegalFunctionCall);
  std::size_t next = 0;
  for (std::size_t at = 0;;) {
    const FormatPiece& piece = format.pieces[at];
    if (piece.kind == FormatPiece::Kind::kLiteral) {
      target.put(piece.literal);
    } else {
      // Stops in front of a field that has no item left, so literal text before it has been
      // printed. An empty list prints just the opening literal text and the line end.
      if (next == items.size()) break;
      putField(target, piece, items[next++]);
    }
    if (++at == format.pieces.size()) {
      // The format starts again only while items remain: "#, " with 1 and 2 gives "1, 2, " and
      // stops here.
      if (next == items.size()) break;
      at = 0;
    }
  }
  target.lineEnd();
}

void printFormatted(PrintTarget& target, const FormatDescription& format, std::initializer_list<FormatItem> items) {
  // The span views the list's own array, which lives until the call is over.
  printFormatted(target, format, std::span<const FormatItem>(items.begin(), items.size()));
}

void printFormatted(PrintTarget& target, std::string_view format, std::span<const FormatItem> items) {
  // The format is parsed on each call; a caller that prints through it repeatedly can keep a
  // FormatDescription instead.
  printFormatted(target, parseFormat(format), items);
}

void printFormatted(PrintTarget& target, std::string_view format, std::initializer_list<FormatItem> items) {
  printFormatted(target, parseFormat(format), std::span<const FormatItem>(items.begin(), items.size()));
}

// Runs the normal digit field printing against a target that gathers the text, so the result
// matches what printFormatted puts for the same field and value, including blanks and "%" forms.
// The fixed column and the empty lineEnd do not matter, because putDigitField only calls put.
std::string digitFieldText(const DigitField& field, float value) {
  class Collect : public PrintTarget {
   public:
    void put(std::string_view text) override { collected += text; }
    void lineEnd() override {}
    int column() const override { return 1; }
    std::string collected;
  } collect;
  putDigitField(collect, field, value);
  return collect.collected;
}

}  // namespace kestrel
