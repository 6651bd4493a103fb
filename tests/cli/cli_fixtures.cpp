/*
 * Runs kestrel for the tests, inside their process or through the shell, and returns its status
 * and both output streams in one ProgramRun. Data bases come from menu answers or from seeded
 * random entries, with node files computed by buildNodeTable. Names are relative to the current
 * directory, and a node file can be built only once the index and coordinate files are written.
 * Names with a leading dot are kept apart: filesIn skips them, so runProgram's capture files do
 * not disturb a count of outputs.
 */
#include "cli_fixtures.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>

#include "cli/tool_entry.h"
#include "database/data_base_files.h"
#include "database/node_file.h"
#include "database/record_routines.h"
#include "support/data_base_files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

// Cairo's text keeps fontconfig's patterns of the font it chose until the
// process ends; LeakSanitizer reports them, though they are no leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace kestrel::cli::test {

using kestrel::test::readText;
using kestrel::test::writeText;

ProgramRun runInProcess(const std::vector<std::string>& arguments, bool terminal) {
  std::vector<std::string> all{"kestrel"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::ostringstream out, err;
  ProgramRun run;
  run.status = runTool(all, out, err, terminal);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// Input comes from /dev/null, so a program that asks for something meets the end of file instead
// of hanging the test.
ProgramRun runProgram(const std::string& arguments, const std::string& prefix) {
  std::string command = prefix + " \"" KESTREL_BINARY "\" " + arguments + " > .program.out 2> .program.err < /dev/null";
  int raw = std::system(command.c_str());
  ProgramRun run;
  // -1 means the shell itself was ended by a signal. A shell that outlives a killed program
  // reports 128 plus the signal number instead.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = readText(".program.out");
  run.err = readText(".program.err");
  std::remove(".program.out");
  std::remove(".program.err");
  return run;
}

// The order matters: 3 makes INSIDE before 2 exports it, and 5 imports that text as AGAIN. The 8
// ends the menu.
const char kTourAnswers[] =
    "1\nHARBOUR\nROADS\n10\n20\n0\n"
    "6\nHARBOUR\nPIECES\n"
    "3\nHARBOUR\nINSIDE\nBORDER\n"
    "4\nHARBOUR\nTURNED\n90\n"
    "2\nINSIDE\ninside.txt\n-1\n"
    "5\ninside.txt\nAGAIN\n"
    "8\n";

void makeSampleMap() {
  for (const char* base : {"HARBOUR", "BORDER"}) {
    for (const char* extension : {".NDX", ".LSF", ".NOD"}) std::filesystem::remove(std::string(base) + extension);
  }
  for (const char* name : {"harbour.txt", "border.txt"}) {
    writeText(name, readText(std::string(KESTREL_SOURCE_DIR) + "/examples/" + name));
  }
  kestrel::test::ScriptRun run = kestrel::test::runScript("5\nharbour.txt\nHARBOUR\n5\nborder.txt\nBORDER\n8\n");
  // Throwing ends the calling test at once, before it works on a map that is not there.
  if (run.status != 0) throw std::runtime_error("the sample map was not imported: " + run.errors);
}

void writeBuiltNodeFile(const std::string& base) {
  std::vector<NodeRecord> nodes;
  {
    // The data base is closed at the end of this block, before its node file is written.
    DataBase dataBase(base, FileAccess::kReadOnly);
    DataBaseFiles files = dataBase.files();
    nodes = buildNodeTable(files, lastHeldEntry(files, readHeader(files).header.entryCount));
  }
  kestrel::test::writeBytes(base + ".NOD",
                            kestrel::test::nodeFileBytes(static_cast<std::int16_t>(nodes.size()), nodes));
}

void writeMadeUpDataBase(const std::string& base, int entries, unsigned seed) {
  std::mt19937 random(seed);
  // 41 steps of 2.5 a side give at most 1681 different positions, so the node count fits 16 bits
  // however many entries there are.
  auto grid = [&] { return float(std::uniform_int_distribution<int>(0, 40)(random)) * 2.5f; };
  const float codes[] = {10, 20, 30, 150, 310, 410, 510, 700};
  kestrel::test::TestDataBase db;
  db.title = "MADEUP";
  db.corners = {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}};
  for (int i = 0; i < entries; ++i) {
    kestrel::test::TestEntry entry;
    entry.code = codes[std::uniform_int_distribution<int>(0, 7)(random)];
    int positions = std::uniform_int_distribution<int>(1, 7)(random);
    // Braces evaluate from left to right, so x is drawn before y and a seed keeps its meaning.
    for (int j = 0; j < positions; ++j) entry.positions.push_back({grid(), grid()});
    // Closes the polygon on its first position, which makes 2 to 8 positions in all.
    if (entry.code == 410) entry.positions.push_back(entry.positions.front());
    entry.valueA = float(i % 17);
    db.entries.push_back(entry);
  }
  kestrel::test::writeDataBase(base, db);
  writeBuiltNodeFile(base);
}

std::map<std::string, std::string> filesIn(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name[0] != '.') files[name] = readText(entry.path().string());
  }
  return files;
}

std::vector<std::string> hiddenFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    // Folders count here too, unlike in filesIn.
    if (name[0] == '.') names.push_back(name);
  }
  return names;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace kestrel::cli::test
