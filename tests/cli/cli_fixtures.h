// What the tests of the command line share: runs of a tool in the test's
// process or of the built program, the sample map imported by the menu,
// made-up data bases with the node file the builder makes, and the files of
// a folder to compare.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/data_base_files.h"

namespace kestrel::cli::test {

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// runTool in this process; `terminal`: standard error taken for a terminal.
ProgramRun runInProcess(const std::vector<std::string>& arguments, bool terminal = false);
// The built program with these arguments (words for /bin/sh), in the
// current directory; `prefix` runs before it in the same shell ("ulimit -f 8;").
ProgramRun runProgram(const std::string& arguments, const std::string& prefix = "");

// examples/harbour.txt and border.txt imported by the menu as HARBOUR and
// BORDER, afresh, in the current directory.
void makeSampleMap();
// The answers of the guided tour of the README, after the two imports.
extern const char kTourAnswers[];

// base.NOD as the node builder writes it for base.NDX and base.LSF.
void writeBuiltNodeFile(const std::string& base);
// `entries` entries of line-work, points, sets, polygons and texts on a
// small grid, so that many lines share their ends, written as base.NDX and
// base.LSF with the node file the builder makes.
void writeMadeUpDataBase(const std::string& base, int entries, unsigned seed);

// The regular files of a folder (not those whose names begin with "."), by
// name, with their bytes.
std::map<std::string, std::string> filesIn(const std::string& folder);
// The names of the files whose names begin with ".": temporaries left behind.
std::vector<std::string> hiddenFilesIn(const std::string& folder);

using kestrel::test::patchBytes;
using kestrel::test::patchSingle;

bool contains(const std::string& text, const std::string& part);

}  // namespace kestrel::cli::test
