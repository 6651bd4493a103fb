/*
 * Prints the findings of a survey, faults before warnings, then a line of totals, and turns the
 * fault count into the exit status.
 */
#include "cli/check_tool.h"

namespace kestrel::cli {

using namespace kestrel::survey;

namespace {

std::string counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

int printCheckReport(std::ostream& out, const DataBasePaths& paths, const survey::Survey& survey) {
  std::size_t faults = 0;
  std::size_t warnings = 0;
  FileNames files{paths.index, paths.coordinates, paths.nodes, survey.index, survey.coordinates};
  // Going through the findings once for each severity groups them without sorting and keeps the
  // survey's order within a group.
  for (Severity listed : {Severity::kFault, Severity::kWarning}) {
    for (const Finding& finding : survey.findings) {
      if (severityOf(finding) != listed) continue;
      out << (listed == Severity::kFault ? "fault: " : "warning: ") << describe(finding, files) << '\n';
      ++(listed == Severity::kFault ? faults : warnings);
    }
  }
  out << paths.name << ": " << counted(faults, "fault", "faults") << ", " << counted(warnings, "warning", "warnings")
      << '\n';
  // Warnings do not affect the status: 0 faults and 5 warnings still give kCheckClean.
  return faults > 0 ? kCheckFoundFaults : kCheckClean;
}

}  // namespace kestrel::cli
