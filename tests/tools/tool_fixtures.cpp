/*
 * Helpers the tool tests share: they run kestrel, either by calling runTool inside the test's
 * process or by starting the built binary through the shell, and they make the data such runs
 * read. Both ways fill a ToolRun with the status and the two output texts, so tests check them
 * alike. The sample map lands in the working directory, so makeSampleMap has to come before any
 * run that reads HARBOUR or BORDER there.
 */
#include "tool_fixtures.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "database/data_base_files.h"
#include "database/node_file.h"
#include "database/record_routines.h"
#include "support/data_base_files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "tools/tool_entry.h"

// Cairo's text keeps fontconfig's patterns of the font it chose until the
// process ends; LeakSanitizer reports them, though they are no leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace kestrel::tools::test {

using kestrel::test::readText;
using kestrel::test::writeText;

ToolRun runInProcess(const std::vector<std::string>& arguments, bool terminal) {
  std::vector<std::string> all{"kestrel"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::ostringstream out, err;
  ToolRun run;
  run.status = runTool(all, out, err, terminal);
  run.out = out.str();
  run.err = err.str();
  return run;
}

ToolRun runProgram(const std::string& arguments) {
  // The shell splits the arguments, so a name with spaces needs its own quotes. Input comes from
  // /dev/null, so a program that asks for an answer meets end of file instead of waiting.
  std::string command = "\"" KESTREL_BINARY "\" " + arguments + " > .tool.out 2> .tool.err < /dev/null";
  int raw = std::system(command.c_str());
  ToolRun run;
  // -1 marks a command that did not exit normally, which no expected status matches.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = readText(".tool.out");
  run.err = readText(".tool.err");
  std::remove(".tool.out");
  std::remove(".tool.err");
  return run;
}

// Order matters: INSIDE is named under choice 3 before choice 2 uses it, and inside.txt under
// choice 2 before choice 5 reads it.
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
    // Files of an earlier call are cleared first; remove does not throw when a file is absent.
    for (const char* extension : {".NDX", ".LSF", ".NOD"}) std::filesystem::remove(std::string(base) + extension);
  }
  for (const char* name : {"harbour.txt", "border.txt"}) {
    writeText(name, readText(std::string(KESTREL_SOURCE_DIR) + "/examples/" + name));
  }
  kestrel::test::ScriptRun run =
      kestrel::test::runScript("5\nharbour.txt\nHARBOUR\n5\nborder.txt\nBORDER\n8\n");
  if (run.status != 0) throw std::runtime_error("the sample map was not imported: " + run.errors);
}

void writeBuiltNodeFile(const std::string& base) {
  std::vector<NodeRecord> nodes;
  {
    // The inner block closes the data base before its .NOD file is written; only the node records
    // outlive it.
    DataBase dataBase(base, FileAccess::kReadOnly);
    DataBaseFiles files = dataBase.files();
    nodes = buildNodeTable(files, lastHeldEntry(files, readHeader(files).header.entryCount));
  }
  kestrel::test::writeBytes(base + ".NOD",
                               kestrel::test::nodeFileBytes(static_cast<std::int16_t>(nodes.size()), nodes));
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace kestrel::tools::test
