// Every data base the program's operations write reads back through the
// driver, in Python's osgeo.ogr, with exactly the entries, values and
// positions its files hold: each coordinate the very single of the .LSF.
#include <gtest/gtest.h>

#include "gis_tools.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace kestrel::gis::testing {
namespace {

void expectDumpMatchesFiles(const std::string& base) {
  CommandRun dump = pythonDump(base + ".NDX");
  ASSERT_EQ(dump.status, 0) << dump.output;
  EXPECT_EQ(dump.output, expectedDump(base)) << base;
}

TEST(ProgramOutputs, ReadBackExactlyInPython) {
  SKIP_WITHOUT_PYTHON_GDAL();
  kestrel::test::TempDir dir;
  copySample("examples/harbour.txt");
  copySample("examples/border.txt");
  copySample("tests/gis/data/edges.txt");
  // The tour: import, select, fragment, trim and rotate (by an angle whose
  // results fill every bit of the singles).
  kestrel::test::ScriptRun run = kestrel::test::runScript(
      "5\nharbour.txt\nHARBOUR\n5\nborder.txt\nBORDER\n5\nedges.txt\nEDGES\n"
      "1\nHARBOUR\nROADS\n10\n20\n0\n6\nHARBOUR\nPIECES\n3\nHARBOUR\nINSIDE\nBORDER\n"
      "4\nHARBOUR\nTURNED\n33.3\n4\nEDGES\nTURNEDEDGES\n-71\n8\n");
  ASSERT_EQ(run.status, 0) << run.transcript << run.errors;
  for (const char* base : {"HARBOUR", "BORDER", "EDGES", "ROADS", "PIECES", "INSIDE", "TURNED", "TURNEDEDGES"}) {
    expectDumpMatchesFiles(base);
  }
}

}  // namespace
}  // namespace kestrel::gis::testing
