// A data base's title as the tools print it.
#pragma once

#include <string>

namespace kestrel::survey {

// The title's 8 characters with every byte outside printable ASCII, and the
// backslash, written as \xHH.
std::string printableTitle(const std::string& title);

}  // namespace kestrel::survey
