// The table of damaged data bases (support/damage_table.h) through check,
// info and draw: check's exact report and status, info's counts and extent,
// the marks draw reads and what it says of the entries it leaves out.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "database/data_base_files.h"
#include "database/data_base_paths.h"
#include "database/node_file.h"
#include "support/damage_table_fixture.h"
#include "support/temp_dir.h"
#include "cli_fixtures.h"
#include "picture/map_scene.h"

namespace kestrel::cli {

using namespace kestrel::picture;
namespace {

using kestrel::test::DamageCase;
using kestrel::test::DamageTable;
using test::runInProcess;

// Builds the whole text check should print from the case's own lines, then the closing tally. A
// line that does not start with "fault:" counts as a warning, so one fault line alone ends in "D:
// 1 fault, 0 warnings".
std::string checkReport(const DamageCase& damage) {
  std::string report;
  int faults = 0, warnings = 0;
  for (const char* line : damage.check) {
    report += std::string(line) + "\n";
    ++(std::string(line).starts_with("fault:") ? faults : warnings);
  }
  return report + "D: " + std::to_string(faults) + (faults == 1 ? " fault, " : " faults, ") +
         std::to_string(warnings) + (warnings == 1 ? " warning\n" : " warnings\n");
}

// "positions 3 1 0 4 1 0; x 10 to 70, y 10 to 70; damaged 1" of info's text.
std::string infoSummary(const std::string& out) {
  std::string positions = "positions";
  std::istringstream lines(out);
  std::string extent, damaged;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("extent:")) extent = line.substr(19);
    // Values start at column 19, after the padded label. Only the first word is kept; with no
    // space after it, the length runs past the end and substr stops at the line's end.
    if (line.starts_with("damaged:")) damaged = "; damaged " + line.substr(19, line.find(' ', 19) - 19);
    for (const char* kind : {"line ", "single position", "position set", "polygon ", "text ", "no class"}) {
      if (!line.starts_with(kind)) continue;
      positions += ' ';  // appended apart: g++ 12 warns falsely of an overlap in " " + text
      // The last word of the line is its position count, and the counts follow the order in which
      // info prints the kinds.
      positions += line.substr(line.find_last_of(' ') + 1);
    }
  }
  return positions + "; " + extent + damaged;
}

const char* kindName(MarkKind kind) {
  switch (kind) {
    case MarkKind::kArea: return "area";
    case MarkKind::kPositionSet: return "position set";
    case MarkKind::kMarker: return "marker";
    case MarkKind::kUnclassed: return "unclassed";
    case MarkKind::kLine: return "line";
    case MarkKind::kText: return "text";
  }
  return "?";
}

// "area 4, marker 1; damaged 1; nodes 3" of what draw reads, or the error.
std::string drawSummary() {
  try {
    DataBase dataBase(dataBasePathsOf("D"), FileAccess::kReadOnly);
    NoProgress none;
    MapScene scene = readScene(dataBase, {}, none);
    std::string marks;
    for (const Mark& mark : scene.map.marks) {
      marks += (marks.empty() ? "" : ", ") + std::string(kindName(mark.kind)) + " " + std::to_string(mark.pointCount);
    }
    std::string summary = marks;
    // Puts "; " only between parts, so a scene without marks starts straight with "damaged 1" or
    // "nodes 3".
    auto part = [&summary](const std::string& more) { summary += (summary.empty() ? "" : "; ") + more; };
    if (scene.map.damagedEntries > 0) part("damaged " + std::to_string(scene.map.damagedEntries));
    // Must precede the next line, which dereferences nodeFile(). It comes after readScene, so an
    // error in reading the scene is the one reported.
    if (!dataBase.nodeFile()) raiseFileError(kFileNotFound, {dataBase.paths().nodes});
    part("nodes " + std::to_string(readNodesOnDisk(*dataBase.nodeFile()).size()));
    return summary;
  } catch (const RunError& error) {
    return "error: " + error.description();
  }
}

TEST_P(DamageTable, CheckReportsEachFaultAndItsStatus) {
  test::ProgramRun run = runInProcess({"check", "D"});
  EXPECT_EQ(run.out, checkReport(GetParam()));
  // Taken from the expected report, not from the output: one fault makes the status 1, while
  // warnings alone leave it 0.
  bool faults = checkReport(GetParam()).find("fault:") != std::string::npos;
  EXPECT_EQ(run.status, faults ? 1 : 0);
  EXPECT_EQ(run.err, "");
}

TEST_P(DamageTable, InfoCountsWhatTheEntriesHold) {
  test::ProgramRun run = runInProcess({"info", "D"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(infoSummary(run.out), GetParam().info) << run.out;
  test::ProgramRun json = runInProcess({"info", "D", "--json"});
  // Relies on infoSummary putting the damaged count last: "...; damaged 2" gives "2". The text is
  // compared with dump(), so the JSON value must be a bare number, 0 when info's text has no such
  // line.
  std::string damaged = infoSummary(run.out).find("damaged") == std::string::npos
                            ? "0"
                            : infoSummary(run.out).substr(infoSummary(run.out).rfind(' ') + 1);
  EXPECT_EQ(nlohmann::json::parse(json.out)["damagedEntries"].dump(), damaged);
}

TEST_P(DamageTable, DrawReadsWhatTheEntriesHoldAndSaysWhatItLeavesOut) {
  // The summary is read through the library first and then predicts what the command prints. The
  // command gets --nodes because drawSummary reads the nodes too.
  std::string summary = drawSummary();
  EXPECT_EQ(summary, GetParam().draw);
  test::ProgramRun run = runInProcess({"draw", "D", "d.png", "--nodes"});
  if (summary.starts_with("error: ")) {
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "kestrel draw: " + summary.substr(7) + "\n");
    return;
  }
  EXPECT_EQ(run.status, 0) << run.err;
  std::size_t damaged = summary.find("damaged ");
  // Cuts the count out of the summary: "area 4; damaged 2; nodes 3" gives "2". The nodes part
  // follows in every summary that is not an error, so the closing ';' is there. An empty result
  // means nothing was left out and the error output must be empty.
  std::string left = damaged == std::string::npos ? "" : summary.substr(damaged + 8, summary.find(';', damaged) - damaged - 8);
  EXPECT_EQ(run.err, left.empty() ? "" : "kestrel draw: " + left + (left == "1" ? " damaged entry" : " damaged entries") +
                                             " left out (see kestrel check)\n");
}

KESTREL_DAMAGE_TABLE_CASES();

}  // namespace
}  // namespace kestrel::cli
