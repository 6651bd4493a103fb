// The text file for the 500 codes, which menu choice 7 writes: numbered
// records of text lines, each record its first line, a continuation line for
// every further text line, and the terminator line. Lines end with CR LF.
//
//    1,"HELLO"        first line: the number in four columns ("%" and all its
//      "EOT"          digits from 10000 on), a comma, the text in quotes
//    2,"FIRST"
//      "SECOND"       continuation line: five blanks, the text in quotes
//      "EOT"          terminator line
//
// Texts are written as typed, quotes and commas included: nothing is escaped.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

inline constexpr std::string_view kTextEndField = "EOT";
inline constexpr std::string_view kTextEndLine = "     \"EOT\"";

// The text lines of each record, by its number.
using TextEntryTexts = std::map<std::int16_t, std::vector<std::string>>;

// The records of a file's bytes, which end at the last byte or at the first
// Ctrl-Z; lines end at CR LF, CR or LF, and empty lines are passed over. A
// terminator line inside a record that a continuation line follows is a text
// line that reads EOT (no record begins with a continuation line); a record
// cut short by the end of the file keeps the lines it has. Where two records
// have the same number the first counts. A line of none of the three forms
// is a damaged file: the RunError's place is `name` and the line's number.
TextEntryTexts parseTextEntryFile(std::string_view bytes, const std::string& name);

// The file read whole and parsed; a file that cannot be opened raises the
// refusal, naming the file.
TextEntryTexts readTextEntryFile(const std::string& path);

}  // namespace kestrel
