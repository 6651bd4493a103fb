// A command's output appears whole or not at all: an existing output is
// replaced only when asked and only once the new one is complete, never by
// a run that fails, is interrupted or is killed, and never when it is one of
// the inputs, whatever its name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "cli_fixtures.h"
#include "support/temp_dir.h"

// Runs the built program on data bases in a temporary directory and checks what each run leaves on
// disk. The usual path is to make an output, keep its bytes in a map, run a command that is
// refused, fails or is stopped, and then compare the bytes and look for hidden leftovers. Runs
// that must be stopped midway are started as child processes, so that the test can signal them and
// wait for their end. The environment declared here is handed on to the spawned ones.
extern char** environ;

namespace kestrel::cli::test {
namespace {

namespace fs = std::filesystem;

// The keys are full file names, so the maps of two base names are never equal even when the bytes
// are; callers swap the base name before comparing OUT with NEW.
std::map<std::string, std::string> dataBaseFiles(const std::string& base) {
  std::map<std::string, std::string> files;
  for (const char* extension : {".NDX", ".LSF", ".NOD"}) {
    files[base + extension] = kestrel::test::readText(base + extension);
  }
  return files;
}

// The built program started with `arguments`, its output thrown away.
pid_t startCommand(const std::vector<std::string>& arguments) {
  std::vector<std::string> all{KESTREL_BINARY};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of all, which must stay unchanged until the spawn. The null
  // pushed after them ends the list.
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  posix_spawn(&pid, KESTREL_BINARY, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child is still running at this point; the caller has to wait for it, or it stays behind as
  // a zombie once it ends.
  return pid;
}

TEST(OutputStaging, AnExistingOutputIsReplacedOnlyWithOverwrite) {
  kestrel::test::TempDir dir;
  makeSampleMap();
  ASSERT_EQ(runProgram("select HARBOUR OUT --codes 10").status, 0);
  auto first = dataBaseFiles("OUT");
  ProgramRun refused = runProgram("select HARBOUR OUT --codes 20");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "kestrel select: cannot write OUT.NDX: it exists (--overwrite replaces it)\n");
  EXPECT_EQ(dataBaseFiles("OUT"), first);
  ::chmod("OUT.LSF", 0640);
  ProgramRun replaced = runProgram("select HARBOUR OUT --codes 20 --overwrite");
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  // In the sample map code 10 has three entries and code 20 has one, so equal bytes would mean
  // that nothing was replaced.
  EXPECT_NE(dataBaseFiles("OUT"), first);
  struct stat info {};
  ASSERT_EQ(::stat("OUT.LSF", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);  // a replaced file keeps its mode
  EXPECT_TRUE(hiddenFilesIn(".").empty());
}

TEST(OutputStaging, AnOutputThatIsAnInputOnDiskIsRefusedWhateverItsName) {
  kestrel::test::TempDir dir;
  makeSampleMap();
  fs::create_directory("sub");
  // The hard link is the same file under a second name and the symbolic link leads to an input, so
  // comparing path names would miss both.
  fs::create_hard_link("HARBOUR.NDX", "ALIAS.NDX");
  fs::create_symlink("BORDER.LSF", "LINKED.LSF");
  auto before = filesIn(".");
  // Each command comes with the start of its expected refusal; an empty message marks a run that
  // must succeed. For LINKED only the .LSF file is an input, which is enough to refuse the whole
  // output.
  const std::pair<const char*, const char*> cases[] = {
      {"rotate HARBOUR HARBOUR --degrees 9 --overwrite", "cannot write HARBOUR.NDX: it is the input HARBOUR.NDX"},
      {"rotate HARBOUR sub/../HARBOUR --degrees 9 --overwrite", "cannot write sub/../HARBOUR.NDX: it is the input"},
      {"rotate HARBOUR ALIAS --degrees 9 --overwrite", "cannot write ALIAS.NDX: it is the input HARBOUR.NDX"},
      {"trim HARBOUR LINKED --border BORDER --overwrite", "cannot write LINKED.LSF: it is the input BORDER.LSF"},
      {"export HARBOUR HARBOUR.NOD --all --overwrite", "cannot write HARBOUR.NOD: it is the input HARBOUR.NOD"},
      {"import harbour.txt harbour.txt.NDX --overwrite", ""},
  };
  for (const auto& [arguments, message] : cases) {
    ProgramRun run = runProgram(arguments);
    if (*message == '\0') {
      EXPECT_EQ(run.status, 0) << arguments << ": " << run.err;  // a different file: written
      continue;
    }
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_TRUE(contains(run.err, message)) << arguments << ": " << run.err;
  }
  // Only files from before the runs are compared, so the new ones that the import writes do no
  // harm.
  for (const auto& [name, bytes] : before) EXPECT_EQ(kestrel::test::readText(name), bytes) << name;
}

TEST(OutputStaging, AFailedRunLeavesTheEarlierOutputAndNoTemporaries) {
  kestrel::test::TempDir dir;
  writeMadeUpDataBase("MADE", 20000, 3);
  ASSERT_EQ(runProgram("select MADE OUT --codes 10").status, 0);
  auto earlier = dataBaseFiles("OUT");
  // The x stands in the last line, so the import fails only after it has read the lines before it.
  kestrel::test::writeText("bad.txt", "TITLE   \r\n1 2 3 4 5 6 7 8\r\n1 2 10 0 0\r\n1 x\r\n");
  const std::pair<const char*, const char*> cases[] = {
      {"ulimit -f 64;", "select MADE OUT --all --overwrite"},  // 32 KiB: Disk full
      {"ulimit -f 64;", "rotate MADE OUT --degrees 33 --overwrite"},
      {"ulimit -f 64;", "fragment MADE OUT --overwrite"},
      {"", "import bad.txt OUT --overwrite"},  // Type mismatch
  };
  // The limit goes in front of the command and holds for that run alone. Going over it raises
  // SIGXFSZ, which ends a process by default, so status 1 also shows that the program outlives the
  // signal.
  for (const auto& [limit, arguments] : cases) {
    ProgramRun run = runProgram(arguments, limit);
    EXPECT_EQ(run.status, 1) << arguments << ": " << run.err;
    EXPECT_TRUE(contains(run.err, "; OUT not written")) << run.err;
    EXPECT_EQ(dataBaseFiles("OUT"), earlier) << arguments;
    EXPECT_TRUE(hiddenFilesIn(".").empty()) << arguments;
  }
  EXPECT_TRUE(contains(runProgram("select MADE OUT --all --overwrite", "ulimit -f 64;").err,
                       "MADE -> OUT: Disk full (error 61); OUT not written"));
}

// A run killed between the renames of its three files leaves a note of
// them, which the next command to open the data base finishes first.
TEST(OutputStaging, AKilledRunLeavesTheEarlierOutputOrTheNewOneWhole) {
  kestrel::test::TempDir dir;
  writeMadeUpDataBase("MADE", 300000, 5);
  ASSERT_EQ(runProgram("rotate MADE NEW --degrees 33").status, 0);
  ASSERT_EQ(runProgram("select MADE OUT --codes 20").status, 0);
  auto earlier = dataBaseFiles("OUT");
  // NEW is made with the same input and angle as the runs to be killed, so its bytes are what a
  // completed run must leave in OUT.
  auto turned = dataBaseFiles("NEW");
  std::mt19937 random(11);
  int replaced = 0;
  for (int round = 0; round < 40; ++round) {
    pid_t pid = startCommand({"rotate", "MADE", "OUT", "--degrees", "33", "--overwrite"});
    ASSERT_GT(pid, 0);
    // Waits 0 to 60 milliseconds, so that kills fall at different stages. The fixed seed repeats
    // the delays, but not the exact point a run has reached.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60000)(random)));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // This has to come before OUT is read: opening OUT finishes any renames that the killed run
    // left half done.
    ASSERT_EQ(runProgram("select OUT SEEN --all --overwrite").status, 0);
    auto now = dataBaseFiles("OUT");
    bool isNew = true;
    // Drops the three letters of OUT, so OUT.NDX is compared with NEW.NDX. One differing file
    // makes isNew false, and a mixture of old and new files then fails the check below.
    for (const auto& [name, bytes] : now) isNew = isNew && bytes == turned["NEW" + name.substr(3)];
    EXPECT_TRUE(now == earlier || isNew) << "round " << round << ": OUT is neither the earlier output nor the new one";
    replaced += isNew;
    for (const std::string& left : hiddenFilesIn(".")) {
      // Temporaries may survive a kill, but the note of the renames may not, since the select
      // above should have used it up.
      EXPECT_FALSE(contains(left, ".kestrel-put")) << left;
      fs::remove(left);  // a killed run's temporaries
    }
    // Puts the earlier output back, so that the next round can again tell an untouched OUT from a
    // replaced one.
    if (isNew) {
      ASSERT_EQ(runProgram("select MADE OUT --codes 20 --overwrite").status, 0);
    }
  }
  // The count is printed and not checked, because it depends on the speed of the machine.
  std::cout << replaced << " of 40 killed runs had put the new output in place\n";
}

TEST(OutputStaging, TheNoteOfAKilledRunsRenamesIsFinishedByTheNextCommand) {
  kestrel::test::TempDir dir;
  makeSampleMap();
  ASSERT_EQ(runProgram("rotate HARBOUR OUT --degrees 90").status, 0);
  ASSERT_EQ(runProgram("rotate HARBOUR NEW --degrees 45").status, 0);
  auto turned = dataBaseFiles("NEW");
  // As a run killed after its first rename leaves it.
  fs::rename("NEW.NDX", "OUT.NDX");
  // OUT now has its new index file beside the old .LSF and .NOD of the 90 degree turn; the new
  // ones still bear temporary names.
  fs::rename("NEW.LSF", ".OUT.LSF.kestrel-AAAAAA");
  fs::rename("NEW.NOD", ".OUT.NOD.kestrel-BBBBBB");
  // Each line of the note gives a temporary name, a tab and the final name. The first temporary
  // does not exist, as its rename is already done, so finishing the note must cope with a missing
  // source.
  kestrel::test::writeText(".OUT.NDX.kestrel-put", ".OUT.NDX.kestrel-CCCCCC\tOUT.NDX\n.OUT.LSF.kestrel-AAAAAA\tOUT.LSF\n"
                                                   ".OUT.NOD.kestrel-BBBBBB\tOUT.NOD\n");
  ProgramRun run = runProgram("select OUT ALL --all");
  EXPECT_EQ(run.out, "OUT -> ALL: 11 entries of 11, 31 positions, 8 nodes\n");
  auto now = dataBaseFiles("OUT");
  // The bytes must be those of the 45 degree turn, read before NEW's files were moved away; the 90
  // degree ones would mean that the note was ignored.
  for (const auto& [name, bytes] : now) EXPECT_EQ(bytes, turned["NEW" + name.substr(3)]) << name;
  EXPECT_TRUE(hiddenFilesIn(".").empty());
}

TEST(OutputStaging, AnInterruptedRunEndsWith130AndLeavesTheOutputAsItWas) {
  kestrel::test::TempDir dir;
  writeMadeUpDataBase("MADE", 3000, 9);
  ASSERT_EQ(runProgram("select MADE OUT --codes 10").status, 0);
  auto earlier = dataBaseFiles("OUT");
  for (int signal : {SIGINT, SIGTERM}) {
    // Every entry of MADE a border for all of MADE: a run far longer than the wait.
    pid_t pid = ::fork();
    if (pid == 0) {
      std::freopen(".err", "w", stderr);
      std::freopen("/dev/null", "w", stdout);
      ::execl(KESTREL_BINARY, KESTREL_BINARY, "trim", "MADE", "OUT", "--border", "MADE", "--overwrite", nullptr);
      ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // True only if the program ended by its own exit; a signal left to its default action would
    // fail here. The status is 130 for SIGTERM as well as for SIGINT.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    std::string errors = kestrel::test::readText(".err");  // the polygons' warnings, then the interruption
    EXPECT_TRUE(errors.ends_with("\nkestrel trim: MADE -> OUT: interrupted; OUT not written\n")) << errors;
    // The name starts with a dot, so the file would otherwise count as a leftover in the check for
    // hidden files.
    std::remove(".err");
    EXPECT_EQ(dataBaseFiles("OUT"), earlier);
    EXPECT_TRUE(hiddenFilesIn(".").empty());
  }
}

}  // namespace
}  // namespace kestrel::cli::test
