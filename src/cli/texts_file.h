// The file of numbered texts that `kestrel text` writes into the text file
// for the 500 codes, one record a text, as menu choice 7 writes what is
// typed. Its layout, line by line:
//
//   # a comment             a line whose first non-blank character is #
//                           blank lines are passed over
//   12 TEXT                 begins text 12 with its first line
//   12                      text 12 with no text (its record is "EOT" alone)
//   + TEXT                  one more line of the text begun above
//
// Numbers are whole numbers up to 32767, each above the one before and above
// the records the text file holds already; numbers left out are skipped, as
// the menu skips them for an invalid option. A TEXT loses the blanks around
// it unless it is written in double quotes ("  LEFT  " keeps them; the
// quotes at its ends are taken off, and quotes within it kept). A TEXT holds
// at most 255 characters and no control characters (a tab included), as
// the menu's line input takes them; a "+" line cannot be empty, since an
// empty line ends a text in the menu (" " is a blank line).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "errors/stop_token.h"
#include "text/text_file.h"

namespace kestrel::cli {

struct NumberedText {
  std::int16_t number = 0;
  std::vector<std::string> lines;  // none, or a first line that is not empty
  int lineInFile = 0;              // where its number stands, from 1
};
using NumberedTexts = std::vector<NumberedText>;

// The texts of `content`; a mistake raises Type mismatch (Overflow for a
// number past 32767) with a message "NAME:LINE: what is wrong".
NumberedTexts parseNumberedTexts(std::string_view content, const std::string& name);
// The same of the file at `path`, whose refusal names it.
NumberedTexts readNumberedTexts(const std::string& path, StopToken stop);
// Raises when the first number is not above the `held` records of the text
// file, naming its line.
void checkNumbersAfter(const NumberedTexts& texts, std::int16_t held, const std::string& name);
// The records the text file at `path` holds (one for every "EOT" field).
std::int16_t textRecordsIn(const std::string& path, StopToken stop);

// The records, as choice 7 writes them.
void writeNumberedTexts(TextFile& file, const NumberedTexts& texts);

}  // namespace kestrel::cli
