// The table of damaged data bases (support/damage_table.h) through the
// menu's export, which reads as the menu always has: bytes past the end of a
// file as zeros, and a count a 16-bit integer cannot hold the end of the run.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/damage_table_fixture.h"
#include "support/data_base_files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace kestrel::test {


namespace {

// "1:3 2:1; zeros 1" of the ASCII file: each entry line's number and count,
// and the coordinates written as 0.000.
std::string exportSummary(const std::string& text) {
  std::istringstream lines(text);
  std::string summary, line;
  int zeros = 0;
  for (int head = 0; head < 5 && std::getline(lines, line); ++head) {
  }
  while (std::getline(lines, line)) {
    if (line.starts_with("               ")) {
      std::istringstream position(line);
      for (std::string value; position >> value;) zeros += value == "0.000";
      continue;
    }
    std::istringstream entry(line);
    std::string number, count;
    entry >> number >> count;
    summary += (summary.empty() ? "" : " ") + number + ":" + count;
  }
  return zeros > 0 ? summary + "; zeros " + std::to_string(zeros) : summary;
}

TEST_P(DamageTable, TheMenusExportReadsAsTheMenuDoes) {
  ScriptRun run = runScript("2\nD\nout.txt\n-1\n8\n");
  std::string exported = GetParam().exported;
  if (exported.starts_with("error: ")) {
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.transcript.find(exported.substr(7) + " in module KESTREL"), std::string::npos) << run.transcript;
    return;
  }
  EXPECT_EQ(run.status, 0) << run.transcript;
  EXPECT_EQ(exportSummary(readText("out.txt")), exported);
}

KESTREL_DAMAGE_TABLE_CASES();

}  // namespace
}  // namespace kestrel::test
