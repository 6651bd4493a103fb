/*
 * Runs shell commands with the built plugin and works out, from the stored files alone, the text a
 * dump of a data base should give. The expected dump reads the entries, passes them through the
 * layer table in order, and writes one line for each entry a layer shows, followed by the nodes.
 * Floats in feature lines are written as bit patterns, so a comparison of two dumps is exact.
 * Commands leave short-lived files in the current directory, so callers should be in a temporary
 * one.
 */
#include "gis_tools.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "database/code_class.h"
#include "database/polygon_ring.h"
#include "support/data_base_files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace kestrel::gis::testing {

namespace {

using kestrel::test::StoredDataBase;
using kestrel::test::StoredEntry;

// `text` as one word of the shell, whatever quotes it holds.
std::string quoted(const std::string& text) {
  std::string word = "'";
  // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped quote
  // added, and the word reopened: it's becomes 'it'\''s'.
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// The name goes into the shell line unquoted, so it must be a plain program name.
bool commandExists(const std::string& name) {
  return std::system(("command -v " + name + " > /dev/null 2>&1").c_str()) == 0;
}

std::string bits(float value) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx",
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(double(value))));
  return text;
}

std::string shortest(float value) {
  char text[32];
  // Gives the fewest digits that read back as the same float, such as 0.1. to_chars writes no
  // terminating zero, so the string is built from the end pointer.
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string pointsText(const std::vector<Position>& positions) {
  std::string text;
  for (Position p : positions) {
    if (!text.empty()) text += ' ';
    text += bits(p.x);
    text += ',';
    text += bits(p.y);
  }
  return text;
}

// The layers in the order listed; polygon entries are split between two by
// whether they are closed outlines.
struct Layer {
  const char* name;
  CodeClass codeClass;
  // Tells the two polygon layers apart; showsIn ignores it for other classes.
  bool pieces = false;
};
constexpr std::array<Layer, 7> kLayers = {{{"lines", CodeClass::kLine},
                                           {"single_positions", CodeClass::kSinglePosition},
                                           {"position_sets", CodeClass::kMultiPosition},
                                           {"polygons", CodeClass::kPolygon},
                                           {"polygon_pieces", CodeClass::kPolygon, true},
                                           {"texts", CodeClass::kText},
                                           {"unclassed", CodeClass::kNone}}};

bool showsIn(const Layer& layer, const StoredEntry& entry) {
  if (entry.record.firstRecord <= 0 || codeClass(entry.record.code) != layer.codeClass) return false;
  // Reads as (not closed) == pieces, so a polygon entry lands in exactly one of the two layers: an
  // open outline in polygon_pieces, a closed one in polygons.
  return layer.codeClass != CodeClass::kPolygon || !isClosedRing(entry.positions) == layer.pieces;
}

std::string geometryName(const Layer& layer, bool singlesHoldMore) {
  switch (layer.codeClass) {
    case CodeClass::kLine: return "Line String";
    case CodeClass::kPolygon: return layer.pieces ? "Line String" : "Polygon";
    // One entry with several positions changes the type of the whole layer, since a layer has a
    // single geometry name.
    case CodeClass::kSinglePosition: return singlesHoldMore ? "Multi Point" : "Point";
    default: return "Multi Point";
  }
}

// Line-work carries `closed`; a line string of one position shows it twice.
std::string entryLine(int k, const StoredEntry& entry, const Layer& layer) {
  std::string line = "F " + std::to_string(k) + " entry=" + std::to_string(k) + " code=" + bits(entry.record.code) +
                     " value_a=" + bits(entry.record.valueA) + " value_b=" + bits(entry.record.valueB);
  std::vector<Position> points = entry.positions;
  bool lineWork = layer.codeClass == CodeClass::kLine || layer.codeClass == CodeClass::kPolygon;
  // The size test comes first because back and front are undefined on an empty vector. A lone
  // position equals itself but still counts as open.
  if (lineWork) line += points.size() >= 2 && points.back() == points.front() ? " closed=1" : " closed=0";
  bool lineString = layer.codeClass == CodeClass::kLine || layer.pieces;
  // Doubling must follow the closed test above, or a single position would be reported as
  // closed=1.
  if (lineString && points.size() == 1) points.push_back(points.front());
  return line + " | " + pointsText(points) + "\n";
}

}  // namespace

CommandRun runWithPlugin(const std::string& command) {
  std::string environment = "GDAL_DRIVER_PATH=" + quoted(KESTREL_GDAL_PLUGIN_DIR) + " ";
#ifdef KESTREL_SANITIZER_RUNTIME
  // The tools are not built with the sanitizers the plugin is: its runtime
  // must be loaded first. GDAL itself keeps memory until exit.
  environment += "LD_PRELOAD=" + quoted(KESTREL_SANITIZER_RUNTIME) + " ASAN_OPTIONS=detect_leaks=0 ";
#endif
  // The process id keeps test processes that share a directory from overwriting each other's
  // output.
  std::string stem = ".command-" + std::to_string(::getpid());
  // The inner shell takes the whole command as one word, so the variables and the redirection
  // cover every part of a command such as "ulimit -f 8; ogr2ogr ...".
  std::string full = environment + "/bin/sh -c " + quoted(command) + " > " + stem + ".out 2>&1";
  int raw = std::system(full.c_str());
  CommandRun run;
  // A shell that did not exit normally, or could not be started, gives -1, which no real exit
  // status equals.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.output = kestrel::test::readText(stem + ".out");
  std::remove((stem + ".out").c_str());
  return run;
}

bool haveGdalTools() { return commandExists("ogrinfo") && commandExists("ogr2ogr"); }

bool haveSystemPythonGdal() {
  return std::system("/usr/bin/python3 -c 'import osgeo.ogr' > /dev/null 2>&1") == 0;
}

std::string pythonScript(const std::string& script) {
  // Only builds the command: callers put variables before it or arguments after it, then run it.
  return "/usr/bin/python3 " + quoted(std::string(KESTREL_GIS_TEST_DIR) + "/" + script);
}

CommandRun runPython(const std::string& code) {
  kestrel::test::writeText("script.py", code);
  return runWithPlugin("/usr/bin/python3 script.py");
}

void importWithProgram(const std::string& asciiFile, const std::string& base) {
  kestrel::test::ScriptRun run = kestrel::test::runScript("5\n" + asciiFile + "\n" + base + "\n8\n");
  // A failed assertion returns from this function only; the caller goes on with the failure
  // recorded.
  ASSERT_EQ(run.status, 0) << run.transcript << run.errors;
}

void copySample(const std::string& relativePath) {
  std::filesystem::path from = std::filesystem::path(KESTREL_SOURCE_DIR) / relativePath;
  // Folders are dropped: examples/harbour.txt arrives as harbour.txt, replacing a file of that
  // name.
  std::filesystem::copy_file(from, from.filename(), std::filesystem::copy_options::overwrite_existing);
}

std::string expectedDump(const std::string& base) {
  StoredDataBase db = kestrel::test::readDataBase(base);
  // Only trailing zero bytes are removed below; padding blanks are part of the title and stay.
  std::string title = db.title;
  while (!title.empty() && title.back() == '\0') title.pop_back();
  std::string dump;
  for (int i = 0; i < 4; ++i) {
    dump += "META CORNER_" + std::to_string(i + 1) + "=[" + shortest(db.corners[i].x) + " " +
            shortest(db.corners[i].y) + "]\n";
  }
  dump += "META TITLE=[" + title + "]\n";
  // Has to be known before the layers are written, because the geometry name stands in the heading
  // above the features.
  bool singlesHoldMore = false;
  for (const StoredEntry& entry : db.entries) {
    singlesHoldMore = singlesHoldMore || (codeClass(entry.record.code) == CodeClass::kSinglePosition &&
                                          entry.positions.size() > 1);
  }
  for (const Layer& layer : kLayers) {
    std::string features;
    int count = 0;
    // Entries keep their number in the data base, counted from 1, so a layer's numbers may have
    // gaps: lines at entries 1 and 3 give F 1 and F 3.
    for (std::size_t k = 1; k <= db.entries.size(); ++k) {
      const StoredEntry& entry = db.entries[k - 1];
      if (!showsIn(layer, entry)) continue;
      features += entryLine(int(k), entry, layer);
      ++count;
    }
    if (count == 0) continue;  // only the layers a data base holds are listed
    dump += std::string("LAYER ") + layer.name + " " + geometryName(layer, singlesHoldMore) + " " +
            std::to_string(count) + "\n" + features;
  }
  std::vector<NodeRecord> nodes = kestrel::test::readNodes(base);
  // Without nodes there is no nodes layer, not one with a count of 0.
  if (nodes.empty()) return dump;
  dump += "LAYER nodes Point " + std::to_string(nodes.size()) + "\n";
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    std::string k = std::to_string(i + 1);
    dump += "F " + k + " node=" + k + " end_count=" + std::to_string(nodes[i].endCount) + " | " +
            pointsText({{nodes[i].x, nodes[i].y}}) + "\n";
  }
  return dump;
}

CommandRun pythonDump(const std::string& path) {
  return runWithPlugin(pythonScript("dump_data_base.py") + " " + quoted(path));
}

std::string fileBytes(const std::string& path) { return kestrel::test::readText(path); }

}  // namespace kestrel::gis::testing
