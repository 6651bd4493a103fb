// Format-string printing: a format is read once into a plain description
// (literal text, "!" fields, backslash fields and digit fields such as
// "###.###"), and items are printed through it, one item per field, followed
// by a line end.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "text/print_target.h"

namespace kestrel {

// An item for one field: a string, or a number (a single, or a 16-bit
// integer). The string is viewed, not copied, for the length of the call.
using FormatItem = std::variant<std::string_view, float, std::int16_t>;

// "###.###" is {3, true, 3}; "####" is {4, false, 0}.
struct DigitField {
  int integerPlaces = 0;
  bool hasPoint = false;
  int decimalPlaces = 0;
};

struct FormatPiece {
  enum class Kind {
    kLiteral,         // printed unchanged
    kFirstCharacter,  // "!": the first character of a string, a blank for an empty one
    kFixedString,     // backslash, blanks, backslash: a string cut or filled to `width`
    kDigits,          // a number in `digits`
  };
  Kind kind = Kind::kLiteral;
  std::string literal;
  int width = 0;
  DigitField digits;
};

struct FormatDescription {
  std::vector<FormatPiece> pieces;
  bool hasField = false;
};

FormatDescription parseFormat(std::string_view format);

// Prints the items through the format and ends the line. When items remain
// after the last field the format starts again; after the last item the
// literal text up to the next field (or the end of the format) is printed.
// A string for a digit field or a number for a string field ends the run with
// Type mismatch; a format without fields with Illegal function call.
void printFormatted(PrintTarget& target, const FormatDescription& format, std::span<const FormatItem> items);
void printFormatted(PrintTarget& target, const FormatDescription& format, std::initializer_list<FormatItem> items);
void printFormatted(PrintTarget& target, std::string_view format, std::span<const FormatItem> items);
void printFormatted(PrintTarget& target, std::string_view format, std::initializer_list<FormatItem> items);

}  // namespace kestrel
