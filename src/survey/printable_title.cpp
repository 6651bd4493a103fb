/*
 * Builds the text byte by byte, escaping the backslash too, so that no title text can pass for an
 * escape.
 */
#include "survey/printable_title.h"

#include <cstdio>

namespace kestrel::survey {

std::string printableTitle(const std::string& title) {
  std::string text;
  for (char c : title) {
    // Where char is signed, 0x80 would otherwise be formatted as FFFFFF80.
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127 && c != '\\') {
      text += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      text += escape;
    }
  }
  return text;
}

}  // namespace kestrel::survey
