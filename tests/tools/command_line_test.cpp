// The command line: the program runs its menu without arguments and a tool
// with them; CLI11 answers help and version, and refuses what it cannot
// parse with the usage and status 2.
#include <gtest/gtest.h>

#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "tool_fixtures.h"

namespace kestrel::tools {
namespace {

using test::contains;
using test::runInProcess;

// One refused invocation. The arguments leave out the program name, since runInProcess puts
// "kestrel" in front of them.
struct BadCommandLine {
  std::vector<std::string> arguments;
  const char* message;  // part of what standard error says
  const char* usage;    // part of the usage printed with it
};

// Each case must fail in the parser, before any data base is opened: no sample map is made, so A
// need not exist. A missing data base also ends with status 2, so the status alone would not tell
// the two apart; the usage in standard error does.
TEST(CommandLine, RefusedInvocationsGiveTheirMessageAndUsageWithStatus2) {
  // Some values are well formed and still refused. "--width 10" is a number but out of range,
  // "--extent 0,0,10,0" has its four numbers but no height, and "--marker-size inf" is above 0 but
  // not finite.
  const BadCommandLine cases[] = {
      {{"frobnicate"}, "frobnicate", "Usage: kestrel"},
      {{"--frobnicate"}, "--frobnicate", "Usage: kestrel"},
      {{"info"}, "NAME is required", "Usage: kestrel info"},
      {{"info", "A", "B"}, "B", "Usage: kestrel info"},
      {{"info", "A", "--jsonx"}, "--jsonx", "Usage: kestrel info"},
      {{"check"}, "NAME is required", "Usage: kestrel check"},
      {{"check", "A", "--json"}, "--json", "Usage: kestrel check"},
      {{"draw", "A"}, "OUTPUT is required", "Usage: kestrel draw"},
      {{"draw", "A", "a.png", "--width"}, "--width", "Usage: kestrel draw"},
      {{"draw", "A", "a.png", "--width", "wide"}, "wide", "Usage: kestrel draw"},
      {{"draw", "A", "a.png", "--width", "10"}, "not in range", "Usage: kestrel draw"},
      {{"draw", "A", "a.png", "--codes", "10,x"}, "x", "Usage: kestrel draw"},
      {{"draw", "A", "a.png", "--border"}, "--border", "Usage: kestrel draw"},
      {{"draw", "A", "a.png", "--extent", "page"}, "not sheet, data or a box: page", "Usage: kestrel draw"},
      {{"draw", "A", "a.png", "--extent", "0,0,10"}, "not sheet, data or a box", "Usage: kestrel draw"},
      {{"draw", "A", "a.png", "--extent", "0,0,10,0"}, "not sheet, data or a box", "Usage: kestrel draw"},
      {{"draw", "A", "a.png", "--marker-size", "0"}, "not a size above 0: 0", "Usage: kestrel draw"},
      {{"draw", "A", "a.png", "--marker-size", "inf"}, "not a size above 0", "Usage: kestrel draw"},
      {{"draw", "A", "a.png", "--texts"}, "--texts", "Usage: kestrel draw"},
  };
  for (const BadCommandLine& bad : cases) {
    test::ToolRun run = runInProcess(bad.arguments);
    // The label holds just the first argument, so the draw cases share "draw ..."; the printed
    // standard error tells them apart. front() needs a case with at least one argument.
    std::string shown = bad.arguments.front() + " ...";
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_TRUE(contains(run.err, bad.message)) << shown << "\n" << run.err;
    EXPECT_TRUE(contains(run.err, bad.usage)) << shown << "\n" << run.err;
    EXPECT_EQ(run.out, "") << shown;
  }
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutput) {
  test::ToolRun help = runInProcess({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* tool : {"info", "check", "draw"}) EXPECT_TRUE(contains(help.out, tool)) << help.out;
  test::ToolRun drawHelp = runInProcess({"draw", "--help"});
  EXPECT_EQ(drawHelp.status, 0);
  for (const char* option : {"--width", "--codes", "--border", "--nodes", "--extent", "--texts", "--marker-size"}) {
    EXPECT_TRUE(contains(drawHelp.out, option)) << drawHelp.out;
  }
  test::ToolRun version = runInProcess({"--version"});
  EXPECT_EQ(version.status, 0);
  // Compared whole, newline included, so a new version number has to be changed here too.
  EXPECT_EQ(version.out, "kestrel 1.00\n");
}

TEST(CommandLine, AMissingDataBaseIsReportedWithItsFileAndStatus2) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  // With the index left in place, BORDER fails at its .LSF, while NOWHERE, which has no files at
  // all, is reported by its .NDX. This has to follow makeSampleMap, which creates the file.
  std::remove("BORDER.LSF");
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"info", "NOWHERE"}, "kestrel info: cannot open NOWHERE.NDX: File not found\n"},
      {{"check", "NOWHERE"}, "kestrel check: cannot open NOWHERE.NDX: File not found\n"},
      {{"check", "BORDER"}, "kestrel check: cannot open BORDER.LSF: File not found\n"},
      {{"draw", "NOWHERE", "a.png"}, "kestrel draw: cannot open NOWHERE.NDX: File not found\n"},
      {{"draw", "HARBOUR", "a.png", "--border", "NOWHERE"}, "kestrel draw: cannot open NOWHERE.NDX: File not found\n"},
      {{"draw", "HARBOUR", "a.gif"}, "kestrel draw: cannot write a.gif: not a .png, .svg or .pdf name\n"},
      {{"draw", "HARBOUR", "no/such/dir/a.png"}, "kestrel draw: cannot write no/such/dir/a.png"},
      {{"draw", "HARBOUR", "a.png", "--texts", "NOWHERE.TXT"}, "kestrel draw: cannot open NOWHERE.TXT: File not found\n"},
  };
  for (const auto& [arguments, message] : cases) {
    test::ToolRun run = runInProcess(arguments);
    EXPECT_EQ(run.status, 2) << message;
    // A prefix is enough, because the no/such/dir case gives no reason after the file name. The
    // other messages end in a newline, which pins their whole first line.
    EXPECT_TRUE(run.err.starts_with(message)) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists("BORDER.LSF"));  // reading never creates a file
  EXPECT_FALSE(std::filesystem::exists("NOWHERE.NDX"));
}

TEST(CommandLine, TheProgramRunsItsMenuWithoutArgumentsAndAToolWithThem) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  // The 8 is the choice that leaves the menu, so this run shows the prompt once and ends with
  // status 0 without touching the map.
  kestrel::test::ScriptRun menu = kestrel::test::runScript("8\n");
  EXPECT_EQ(menu.status, 0);
  EXPECT_TRUE(contains(menu.transcript, "ENTER CHOICE BY NUMBER: "));

  test::ToolRun check = test::runProgram("check HARBOUR");
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, "HARBOUR: 0 faults, 0 warnings\n");
  // An argument that names no tool still goes to the parser and is refused; it does not fall back
  // to the menu.
  test::ToolRun refused = test::runProgram("--bogus");
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(contains(refused.err, "--bogus"));
  test::ToolRun missing = test::runProgram("info NOWHERE");
  EXPECT_EQ(missing.status, 2);
  // Compared whole here, so the built program must print this one line and nothing else on
  // standard error.
  EXPECT_EQ(missing.err, "kestrel info: cannot open NOWHERE.NDX: File not found\n");
}

}  // namespace
}  // namespace kestrel::tools
