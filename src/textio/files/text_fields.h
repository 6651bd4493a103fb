// Field input from a text file open for reading: blanks before a field are
// skipped; a field ends at a comma or a line end (a number field also at a
// blank), and one comma or one line end after it is taken with it. A line
// ends at CR, CR LF or a lone LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "textio/files/text_file.h"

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
// Its value as readField gives it; false where only readField can say (a
// value that is not exact in this form, a 16-bit integer out of range).
bool plainFieldValue(const PlainField& field, float& value);
bool plainFieldValue(const PlainField& field, std::int16_t& value);

}  // namespace kestrel
