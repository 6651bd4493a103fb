// What the tests of the tools share: runs of a tool in the test's process or
// of the built program, the sample map made by the program itself, node
// files as the builder writes them, and bytes patched into a file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/data_base_files.h"

namespace kestrel::tools::test {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// runTool in this process; `terminal`: standard error taken for a terminal.
ToolRun runInProcess(const std::vector<std::string>& arguments, bool terminal = false);
// The built program with these arguments, in the current directory.
ToolRun runProgram(const std::string& arguments);

// examples/harbour.txt and border.txt imported by the program as HARBOUR and
// BORDER, afresh.
void makeSampleMap();
// The answers of the guided tour of the README, after the two imports.
extern const char kTourAnswers[];

// base.NOD as the node builder writes it for base.NDX and base.LSF.
void writeBuiltNodeFile(const std::string& base);

using kestrel::test::patchBytes;
using kestrel::test::patchSingle;

bool contains(const std::string& text, const std::string& part);

}  // namespace kestrel::tools::test
