// Field input from a text file open for reading: blanks before a field are
// skipped; a field ends at a comma or a line end (a number field also at a
// blank), and one comma or one line end after it is taken with it. A line
// ends at CR, CR LF or a lone LF.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace kestrel
