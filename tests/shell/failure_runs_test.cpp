// Whole runs of the built program that end in a failure of the machine or of
// the data: each ends with the fatal-error report and exit status 1 (or, for
// a damaged header, finishes in bounded time), keeps what it wrote, and never
// changes the files it only reads.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>

#include "support/data_base_files.h"
#include "support/piped_run.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::readBytes;

test::TestDataBase lineDataBase(int entries, int positionsEach) {
  test::TestDataBase db;
  db.title = "LINES";
  for (int k = 0; k < entries; ++k) {
    test::TestEntry entry{10, {}};
    for (int j = 0; j < positionsEach; ++j) entry.positions.push_back({float(k), float(j)});
    db.entries.push_back(entry);
  }
  return db;
}

bool reportsFatalError(const std::string& transcript, const std::string& message) {
  return std::regex_search(transcript, std::regex("\n" + message + " in module KESTREL  at address "
                                                  "[0-9A-F]{4}:[0-9A-F]{4}\n\nHit any key to return to system\n"));
}

struct InputFiles {
  explicit InputFiles(const std::vector<std::string>& names) : names_(names) {
    for (const auto& name : names) bytes_.push_back(readBytes(name));
  }
  void expectUnchanged() const {
    for (std::size_t i = 0; i < names_.size(); ++i) EXPECT_EQ(readBytes(names_[i]), bytes_[i]) << names_[i];
  }
  std::vector<std::string> names_;
  std::vector<std::vector<unsigned char>> bytes_;
};

TEST(FailureRuns, ExportToAFullDeviceIsDiskFull) {
  test::TempDir dir;
  test::writeDataBase("IN", lineDataBase(3, 4));
  InputFiles inputs({"IN.NDX", "IN.LSF"});
  test::ScriptRun run = test::runScript("2\nIN\n/dev/full\n-1\n8\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(reportsFatalError(run.transcript, "Disk full")) << run.transcript;
  inputs.expectUnchanged();
}

TEST(FailureRuns, ImportBeyondTheFileSizeLimitIsDiskFullAndKeepsWhatWasWritten) {
  test::TempDir dir;
  std::string ascii = "BIGMAP\r\n";
  for (int i = 0; i < 4; ++i) ascii += "  0.000   0.000\r\n";
  for (int k = 1; k <= 400; ++k) {
    ascii += "     " + std::to_string(k) + "   10   10      0      0\r\n";
    for (int j = 0; j < 10; ++j) ascii += "  " + std::to_string(k) + ".000  " + std::to_string(j) + ".000\r\n";
  }
  test::writeText("BIG.TXT", ascii);
  InputFiles inputs({"BIG.TXT"});
  // 16 blocks of 512 bytes: the coordinate file (over 32 KB) cannot be written whole.
  test::ScriptRun run = test::runScript("5\nBIG.TXT\nOUT\n8\n", "ulimit -f 16;");
  EXPECT_EQ(run.status, 1) << run.transcript;
  EXPECT_TRUE(reportsFatalError(run.transcript, "Disk full")) << run.transcript;
  inputs.expectUnchanged();
  // Everything up to the limit reached the disk.
  EXPECT_EQ(std::filesystem::file_size("OUT.LSF"), 16u * 512u);
  std::vector<unsigned char> coordinates = readBytes("OUT.LSF");
  EXPECT_EQ(std::string(coordinates.begin(), coordinates.begin() + 6), "BIGMAP");
}

TEST(FailureRuns, AHeaderClaimingAHugeEntryCountCostsOnlyTheEntriesOnDisk) {
  test::TempDir dir;
  test::writeDataBase("IN", lineDataBase(2, 3));
  std::vector<unsigned char> index = readBytes("IN.NDX");
  std::vector<unsigned char> huge = test::mbfBytes(1e30f);
  std::copy(huge.begin(), huge.end(), index.begin());
  test::writeBytes("IN.NDX", index);
  InputFiles inputs({"IN.NDX", "IN.LSF"});

  test::ScriptRun select = test::runScript("1\nIN\nOUT\n-1\n8\n");
  EXPECT_EQ(select.status, 0);
  EXPECT_NE(select.transcript.find("OUTPUT DATA BASE HAS  2  ENTRIES"), std::string::npos) << select.transcript;

  // Rotate copies entries record for record: the first entry past the end of
  // the index reads as zeros and asks for coordinate record 0.
  test::ScriptRun rotate = test::runScript("4\nIN\nTURN\n30\n8\n");
  EXPECT_EQ(rotate.status, 1);
  EXPECT_TRUE(reportsFatalError(rotate.transcript, "Bad record number")) << rotate.transcript;
  inputs.expectUnchanged();
}

// SIGTERM while the program waits for an answer inside an operation: the run
// ends at once with its files closed, a line on standard error and status 130.
TEST(FailureRuns, TerminationWhileWaitingForInputEndsTheRun) {
  test::TempDir dir;
  test::writeDataBase("IN", lineDataBase(2, 3));
  InputFiles inputs({"IN.NDX", "IN.LSF"});
  test::PipedRun run;
  ASSERT_TRUE(run.send("1\nIN\nOUT\n"));
  ASSERT_TRUE(run.waitForTranscript("ENTER CODE TO BE SELECTED"));
  run.signal(SIGTERM);
  std::optional<int> status = run.exitWithin(std::chrono::seconds(20));
  ASSERT_TRUE(status) << "the program went on after SIGTERM";
  EXPECT_EQ(*status, 130);
  EXPECT_EQ(test::readText("errors.txt"), "kestrel: interrupted\n");
  EXPECT_TRUE(std::filesystem::exists("OUT.NDX"));
  inputs.expectUnchanged();
}

}  // namespace
}  // namespace kestrel
