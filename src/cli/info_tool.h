// kestrel info: what a data base holds, as text for people or as one JSON
// object for scripts.
#pragma once

#include <ostream>
#include <string>

#include "database/data_base_paths.h"
#include "survey/survey.h"

namespace kestrel::cli {

void printInfo(std::ostream& out, const DataBasePaths& paths, const survey::Survey& survey);
void printInfoJson(std::ostream& out, const DataBasePaths& paths, const survey::Survey& survey);

}  // namespace kestrel::cli
