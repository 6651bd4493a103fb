// kestrel check: every structural fault of a data base, one line each, then
// the warnings, then a count of both.
#pragma once

#include <ostream>

#include "database/data_base_paths.h"
#include "survey/survey.h"

namespace kestrel::cli {

inline constexpr int kCheckClean = 0;
inline constexpr int kCheckFoundFaults = 1;

// Prints the report; gives kCheckFoundFaults when there is a fault.
int printCheckReport(std::ostream& out, const DataBasePaths& paths, const survey::Survey& survey);

}  // namespace kestrel::cli
