// kestrel info: what a data base holds, as text for people or as one JSON
// object for scripts.
#pragma once

#include <ostream>
#include <string>

#include "database/data_base_paths.h"
#include "tools/survey.h"

namespace kestrel::tools {

// The title's 8 characters with every byte outside printable ASCII, and the
// backslash, written as \xHH.
std::string printableTitle(const std::string& title);

void printInfo(std::ostream& out, const DataBasePaths& paths, const Survey& survey);
void printInfoJson(std::ostream& out, const DataBasePaths& paths, const Survey& survey);

}  // namespace kestrel::tools
