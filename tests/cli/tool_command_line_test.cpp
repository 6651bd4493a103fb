// The command line: the program runs its menu without arguments and a tool
// with them; CLI11 answers help and version, and refuses what it cannot
// parse with the usage and status 2.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "cli_fixtures.h"

namespace kestrel::cli {
namespace {

using test::contains;
using test::runInProcess;

// One refused invocation. Both fragments must turn up on standard error, which leaves the parser's
// wording around them free to differ.
struct BadCommandLine {
  std::vector<std::string> arguments;
  const char* message;  // part of what standard error says
  const char* usage;    // part of the usage printed with it
};

TEST(CommandLine, RefusedInvocationsGiveTheirMessageAndUsageWithStatus2) {
  // The usage fragment shows how far parsing got: a bad first word gives the usage of the program,
  // a bad argument after a tool's name gives that tool's own. Among the values, the box 0,0,10
  // lacks a number, while 0,0,10,0 has all four but encloses no area, its second and fourth being
  // equal. The size "inf" reads as a number above 0 and must still be refused.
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
    test::ProgramRun run = runInProcess(bad.arguments);
    std::string shown = bad.arguments.front() + " ...";
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_TRUE(contains(run.err, bad.message)) << shown << "\n" << run.err;
    EXPECT_TRUE(contains(run.err, bad.usage)) << shown << "\n" << run.err;
    // Standard output stays empty on a refusal, so a script that captures it never takes the usage
    // for a result.
    EXPECT_EQ(run.out, "") << shown;
  }
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutput) {
  test::ProgramRun help = runInProcess({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* tool : {"info", "check", "draw"}) EXPECT_TRUE(contains(help.out, tool)) << help.out;
  test::ProgramRun drawHelp = runInProcess({"draw", "--help"});
  EXPECT_EQ(drawHelp.status, 0);
  for (const char* option : {"--width", "--codes", "--border", "--nodes", "--extent", "--texts", "--marker-size"}) {
    EXPECT_TRUE(contains(drawHelp.out, option)) << drawHelp.out;
  }
  test::ProgramRun version = runInProcess({"--version"});
  EXPECT_EQ(version.status, 0);
  // The version line is compared whole, so this string has to change together with the program's
  // version.
  EXPECT_EQ(version.out, "kestrel 1.00\n");
}

// Each message names the tool that ran and the file it could not use. The missing file may be the
// map, the border, the texts or the directory of the picture, and the status is 2 for each of
// them.
TEST(CommandLine, AMissingDataBaseIsReportedWithItsFileAndStatus2) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  // BORDER loses its .LSF alone, so the message must name that file, where NOWHERE is reported by
  // its .NDX.
  std::remove("BORDER.LSF");
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"info", "NOWHERE"}, "kestrel info: NOWHERE.NDX: file not found\n"},
      {{"check", "NOWHERE"}, "kestrel check: NOWHERE.NDX: file not found\n"},
      {{"check", "BORDER"}, "kestrel check: BORDER.LSF: file not found\n"},
      {{"draw", "NOWHERE", "a.png"}, "kestrel draw: NOWHERE.NDX: file not found\n"},
      {{"draw", "HARBOUR", "a.png", "--border", "NOWHERE"}, "kestrel draw: NOWHERE.NDX: file not found\n"},
      {{"draw", "HARBOUR", "a.gif"}, "kestrel draw: a.gif: not a .png, .svg or .pdf name\n"},
      {{"draw", "HARBOUR", "no/such/dir/a.png"}, "kestrel draw: no/such/dir/a.png: file not found\n"},
      {{"draw", "HARBOUR", "a.png", "--texts", "NOWHERE.TXT"}, "kestrel draw: NOWHERE.TXT: file not found\n"},
  };
  for (const auto& [arguments, message] : cases) {
    test::ProgramRun run = runInProcess(arguments);
    EXPECT_EQ(run.status, 2) << message;
    // Just the start of standard error is compared here; text after the message does not fail the
    // test.
    EXPECT_TRUE(run.err.starts_with(message)) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists("BORDER.LSF"));  // reading never creates a file
  EXPECT_FALSE(std::filesystem::exists("NOWHERE.NDX"));
}

// A FIFO, a device or a socket where a file of the data base should be is
// refused at once, with the file named: an open of a FIFO for reading would
// wait for a writer for ever.
TEST(CommandLine, FilesThatAreNoRegularFilesAreRefusedAtOnce) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  ASSERT_EQ(::mkfifo("FIFO", 0666), 0);
  // A link to /dev/zero gives a device under a local name without the privileges that making a
  // device node needs.
  std::filesystem::create_symlink("/dev/zero", "DEVICE");
  for (const char* odd : {"FIFO", "DEVICE"}) {
    SCOPED_TRACE(odd);
    // Each odd file takes the place of each of the three files in turn, and both tools run on the
    // result: 2 by 3 by 2 makes 12 runs.
    for (const char* extension : {".NDX", ".LSF", ".NOD"}) {
      // The directory is built afresh on every pass, because create_symlink and copy_file both
      // fail when the name already exists.
      std::filesystem::remove_all("ODD");
      std::filesystem::create_directory("ODD");
      for (const char* own : {".NDX", ".LSF", ".NOD"}) {
        std::filesystem::path file = std::string("ODD/MAP") + own;
        if (std::string(own) == extension) {
          // The target starts from the temporary directory's path, since a bare "FIFO" would be
          // looked up beside the link, inside ODD.
          std::filesystem::create_symlink(dir.path() / odd, file);
        } else {
          std::filesystem::copy_file(std::string("HARBOUR") + own, file);
        }
      }
      // The draw run asks for nodes as well, so that it too has a use for the .NOD file and must
      // refuse it.
      for (const char* tool : {"check ODD/MAP", "draw ODD/MAP ODD/map.png --nodes"}) {
        // Standard input is closed: a run held up by the FIFO ends only by the timeout.
        std::string command = std::string("timeout 20 \"" KESTREL_BINARY "\" ") + tool + " 2> .err < /dev/null";
        // std::system gives a wait status, which has to be unpacked before it is compared. A run
        // that hangs is ended by timeout with status 124, and one ended by a signal becomes -1, so
        // neither can pass for the expected 2.
        int raw = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2) << tool << extension;
        EXPECT_TRUE(contains(kestrel::test::readText(".err"), std::string(": ODD/MAP") + extension +
                                                                  ": not a regular file"))
            << tool << extension << kestrel::test::readText(".err");
      }
    }
  }
}

// The picture is never written over a file it is drawn from, whatever name
// either goes by; nor over a picture another run is writing.
TEST(CommandLine, DrawRefusesToWriteOverItsInputsOrAnotherRunsPicture) {
  // The names alone do not show the clash, so the inputs are reached once by a symbolic link and
  // once by a hard link. The links end in .png and .svg because draw refuses other endings before
  // this question matters.
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  // The bytes are kept from before the runs, to show afterwards that the refused draw left the
  // coordinates as they were.
  std::vector<unsigned char> coordinates = kestrel::test::readBytes("HARBOUR.LSF");
  std::filesystem::create_symlink("HARBOUR.LSF", "own.png");
  // A hard link has no target to follow: it is the same file under a second name. This case also
  // shows that the files of the border count as inputs, not just those of the map.
  std::filesystem::create_hard_link("BORDER.NDX", "border.svg");
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"draw", "HARBOUR", "own.png"}, "kestrel draw: own.png: it is HARBOUR.LSF, which the picture is drawn from\n"},
      {{"draw", "HARBOUR", "border.svg", "--border", "BORDER"},
       "kestrel draw: border.svg: it is BORDER.NDX, which the picture is drawn from\n"},
  };
  for (const auto& [arguments, message] : cases) {
    test::ProgramRun run = runInProcess(arguments);
    EXPECT_EQ(run.status, 2) << message;
    EXPECT_EQ(run.err, message);
  }
  EXPECT_EQ(kestrel::test::readBytes("HARBOUR.LSF"), coordinates);

  kestrel::test::writeText("busy.png", "another run's picture");
  // The lock is taken in the test's own process and still holds off the run, because flock locks
  // belong to the open file and not to the process: a second open of busy.png conflicts with this
  // one.
  int other = ::open("busy.png", O_WRONLY);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  test::ProgramRun run = runInProcess({"draw", "HARBOUR", "busy.png"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "kestrel draw: busy.png: permission denied: another run is writing it\n");
  // The old contents must survive the refusal, so the file may not be emptied before the lock is
  // held.
  EXPECT_EQ(kestrel::test::readText("busy.png"), "another run's picture");
  ::close(other);
  // Closing the descriptor released the lock, and the same command now succeeds although busy.png
  // already exists: an existing file alone is no reason to refuse.
  EXPECT_EQ(runInProcess({"draw", "HARBOUR", "busy.png"}).status, 0);
}

// A picture the disk has no room for is said to be so, not an input/output error.
TEST(CommandLine, DrawTellsADiskFullAsSuch) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  for (const char* picture : {"full.png", "full.svg"}) {
    // On Linux every write to /dev/full fails with "no space left on device", which gives a full
    // disk without filling one. The link supplies the ending that chooses the format, so both the
    // PNG and the SVG way of writing are tried.
    std::filesystem::create_symlink("/dev/full", picture);
    test::ProgramRun run = runInProcess({"draw", "HARBOUR", picture});
    EXPECT_EQ(run.status, 2) << picture;
    EXPECT_EQ(run.err, std::string("kestrel draw: ") + picture + ": disk full or file size limit reached\n");
  }
}

TEST(CommandLine, TheProgramRunsItsMenuWithoutArgumentsAndAToolWithThem) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  // The script's one line, 8, is all the menu gets to read, and the run must end with status 0
  // after showing its prompt.
  kestrel::test::ScriptRun menu = kestrel::test::runScript("8\n");
  EXPECT_EQ(menu.status, 0);
  EXPECT_TRUE(contains(menu.transcript, "ENTER CHOICE BY NUMBER: "));

  // The three runs with arguments cover the three outcomes: a result on standard output with
  // status 0, a command line refused by the parser, and a tool that fails on a missing file. The
  // last two share status 2, so the message is what tells them apart.
  test::ProgramRun check = test::runProgram("check HARBOUR");
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, "HARBOUR: 0 faults, 0 warnings\n");
  test::ProgramRun refused = test::runProgram("--bogus");
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(contains(refused.err, "--bogus"));
  test::ProgramRun missing = test::runProgram("info NOWHERE");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "kestrel info: NOWHERE.NDX: file not found\n");
}

}  // namespace
}  // namespace kestrel::cli
