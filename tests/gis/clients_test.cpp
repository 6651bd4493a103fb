// Real clients on every layer of every operation's output: geopandas (with
// fiona) reads each layer, PyQGIS loads, reads and renders each one without a
// word in its log, and qgis_process clips KESTREL layers into a KESTREL data
// base that kestrel check finds sound. Skipped when the client is not
// installed; dev/install-packages installs them and CI runs them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gis_tools.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace kestrel::gis::testing {
namespace {

bool pythonImports(const std::string& modules) {
  return std::system(("QT_QPA_PLATFORM=offscreen /usr/bin/python3 -c 'import " + modules + "' > /dev/null 2>&1")
                         .c_str()) == 0;
}

// Debian's qgis_process wrapper passes an option (--noversioncheck) that
// qgis_process itself refuses; its binary is run as the wrapper would run it.
std::string qgisProcess() {
  if (std::filesystem::exists("/usr/bin/qgis_process.bin")) return "/usr/bin/qgis_process.bin";
  return std::system("command -v qgis_process > /dev/null 2>&1") == 0 ? "qgis_process" : "";
}

// The outputs of import, select, fragment, trim and rotate of the sample
// map, and of a map whose polygon outlines fragment cuts into open pieces,
// and the map of edge cases (entries of no position, rings of one and two
// positions).
const std::vector<std::string> kOutputs = {"HARBOUR", "ROADS", "PIECES", "INSIDE", "TURNED",
                                           "OUTLINES", "CUT",   "EDGES"};

void writeOperationOutputs() {
  copySample("examples/harbour.txt");
  copySample("examples/border.txt");
  copySample("tests/gis/data/pieces.txt");
  copySample("tests/gis/data/edges.txt");
  kestrel::test::ScriptRun run = kestrel::test::runScript(
      "5\nharbour.txt\nHARBOUR\n5\nborder.txt\nBORDER\n5\npieces.txt\nOUTLINES\n5\nedges.txt\nEDGES\n"
      "1\nHARBOUR\nROADS\n10\n20\n0\n6\nHARBOUR\nPIECES\n3\nHARBOUR\nINSIDE\nBORDER\n4\nHARBOUR\nTURNED\n33.3\n"
      "6\nOUTLINES\nCUT\n8\n");
  ASSERT_EQ(run.status, 0) << run.transcript << run.errors;
}

std::string indexFiles() {
  std::string files;
  for (const std::string& base : kOutputs) files += " " + base + ".NDX";
  return files;
}

// Every layer's line of the script's output: "PATH LAYER ...".
std::vector<std::string> layerLines(const std::string& output, const std::string& path) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while ((at = output.find(path + " ", at)) != std::string::npos) {
    if (at == 0 || output[at - 1] == '\n') lines.push_back(output.substr(at, output.find('\n', at) - at));
    ++at;
  }
  return lines;
}

TEST(Clients, GeopandasReadsEveryLayerOfEveryOperationsOutput) {
  SKIP_WITHOUT_PYTHON_GDAL();
  if (!pythonImports("geopandas, fiona")) GTEST_SKIP() << "python3-geopandas or python3-fiona is not installed";
  kestrel::test::TempDir dir;
  writeOperationOutputs();
  CommandRun run = runWithPlugin(pythonScript("read_with_geopandas.py") + indexFiles());
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("Warning"), std::string::npos) << run.output;
  for (const std::string& base : kOutputs) {
    std::vector<std::string> lines = layerLines(run.output, base + ".NDX");
    EXPECT_GE(lines.size(), 2u) << base << "\n" << run.output;
    for (const std::string& line : lines) {
      std::size_t read = line.find(" read=");
      std::size_t count = line.find(" count=");
      ASSERT_NE(count, std::string::npos) << line;
      EXPECT_EQ(line.substr(read + 6, count - read - 6), line.substr(count + 7, line.find(' ', count + 1) - count - 7))
          << line;
      // The polygons of these maps are sound rings.
      if (line.find(" polygons ") != std::string::npos) {
        EXPECT_NE(line.find(" valid=True"), std::string::npos) << line;
      }
    }
  }
  // The cut outlines are lines that every reader takes.
  EXPECT_NE(run.output.find("CUT.NDX polygon_pieces read=4 count=4 types=LineString valid=True"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("EDGES.NDX polygon_pieces read=4 count=4 types=LineString"), std::string::npos)
      << run.output;
}

TEST(Clients, QgisLoadsReadsAndRendersEveryLayerWithNothingInItsLog) {
  if (!pythonImports("qgis.core")) GTEST_SKIP() << "python3-qgis is not installed";
#ifdef KESTREL_SANITIZER_RUNTIME
  // Python is no program of the sanitizers: with their runtime loaded first
  // for the plugin, the exceptions PROJ throws inside QGIS's rendering find
  // no C++ runtime to throw through. The ordinary build runs this test.
  GTEST_SKIP() << "PyQGIS does not run with the sanitizers' runtime loaded first";
#endif
  kestrel::test::TempDir dir;
  writeOperationOutputs();
  CommandRun run = runWithPlugin("QT_QPA_PLATFORM=offscreen " + pythonScript("load_in_qgis.py") + indexFiles());
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("LOGGED"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Warning"), std::string::npos) << run.output;
  for (const std::string& base : kOutputs) {
    std::vector<std::string> lines = layerLines(run.output, base + ".NDX");
    ASSERT_GE(lines.size(), 3u) << base << "\n" << run.output;
    for (const std::string& line : lines) {
      if (line.find(" rendered=") != std::string::npos) {
        EXPECT_NE(line.find(" rendered=True"), std::string::npos) << line;
        continue;
      }
      EXPECT_NE(line.find(" valid=True"), std::string::npos) << line;
      EXPECT_NE(line.find(" index=True"), std::string::npos) << line;
      std::size_t count = line.find(" count=");
      std::size_t read = line.find(" read=");
      EXPECT_EQ(line.substr(count + 7, read - count - 7), line.substr(read + 6, line.find(' ', read + 1) - read - 6))
          << line;
    }
  }
}

// Processing warns of layers without a spatial index; there is one.
TEST(Clients, QgisProcessClipsIntoADataBaseThatChecksClean) {
  std::string qgis = qgisProcess();
  if (qgis.empty()) GTEST_SKIP() << "qgis_process is not installed";
  kestrel::test::TempDir dir;
  writeOperationOutputs();
  CommandRun run = runWithPlugin("QT_QPA_PLATFORM=offscreen " + qgis +
                                 " run native:clip --INPUT='HARBOUR.NDX|layername=lines' "
                                 "--OVERLAY='BORDER.NDX|layername=polygons' --OUTPUT=CLIPPED.NDX");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("No spatial index"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
  CommandRun check = runWithPlugin(std::string("'") + KESTREL_BINARY + "' check CLIPPED");
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("CLIPPED: 0 faults, 0 warnings"), std::string::npos) << check.output;
  CommandRun info = runWithPlugin("ogrinfo -so CLIPPED.NDX lines");
  EXPECT_NE(info.output.find("Feature Count: 4"), std::string::npos) << info.output;
}

}  // namespace
}  // namespace kestrel::gis::testing
