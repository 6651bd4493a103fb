// Whole runs of the built program in script form that turn on how the file of
// answers is read: a last line without its line end, an answer longer than a
// line may be, and an interrupt while an answer, a key or the title wait is
// being read, from input that never ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <thread>

#include "support/data_base_files.h"
#include "support/piped_run.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

test::TestDataBase threeLines() {
  test::TestDataBase db;
  db.title = "LINES";
  for (int k = 0; k < 3; ++k) db.entries.push_back({10, {{float(k), 0}, {float(k), 1}}});
  return db;
}

struct EndOfAnswersCase {
  const char* answers;
  int status;
};

TEST(ScriptAnswers, ALastLineWithoutLineEndIsAnAnswerAndNothingReadEndsWithStatus2) {
  test::TempDir dir;
  const EndOfAnswersCase cases[] = {
      {"8", 0},
      {"8\n", 0},
      {"8\r", 0},
      {"", 2},
      {"9\n", 2},  // the invalid choice's key wait finds the answers ended
      {"9", 2},    // the same with the choice's line end missing
      {"9\nx", 2}, // the key takes the x; the menu then reads nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.answers)));
    test::ScriptRun run = test::runScript(c.answers);
    EXPECT_EQ(run.status, c.status) << run.transcript;
    EXPECT_EQ(run.errors, c.status == 2 ? "kestrel: the keyboard input ended before the run did\n" : "");
  }
}

TEST(ScriptAnswers, ASelectWhoseLastAnswerLacksItsLineEndCompletes) {
  test::TempDir dir;
  test::writeDataBase("IN", threeLines());
  test::ScriptRun run = test::runScript("1\nIN\nOUT\n-1\n8");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.transcript.find("OUTPUT DATA BASE HAS  3  ENTRIES"), std::string::npos) << run.transcript;
  EXPECT_EQ(test::readDataBase("OUT").entries.size(), 3u);
}

// The text of choice 7 is written to the file exactly as typed, so it shows
// what was taken of a line: its first 255 characters, the rest of the line
// dropped, and the next line read as the next answer. A deletion after the
// 255th character still edits the line, as in the terminal's editor.
TEST(ScriptAnswers, AnAnswerIsAtMost255CharactersAndTheRestOfItsLineIsDropped) {
  struct LongLine {
    std::string typed;
    std::string taken;
  };
  const std::string letters = [] {
    std::string text;
    for (int i = 0; i < 300; ++i) text += char('A' + i % 26);
    return text;
  }();
  const LongLine cases[] = {
      {letters, letters.substr(0, 255)},
      {letters + std::string(100000, 'z'), letters.substr(0, 255)},
      {letters + "\b\x7f" "12", letters.substr(0, 253) + "12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.size());
    test::TempDir dir;
    test::ScriptRun run = test::runScript("7\nN\nTEXTS.TXT\n1\n" + c.typed + "\n3\n8\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(test::readText("TEXTS.TXT"), "   1,\"" + c.taken + "\"\r\n     \"EOT\"\r\n");
  }
}

// The original fault: an answer that never ends kept the run reading at full
// speed, deaf to SIGTERM and Ctrl-C.
TEST(ScriptAnswers, AnInterruptWhileAnEndlessAnswerIsReadEndsTheRunAtOnceInBoundedMemory) {
  for (int number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(number));
    test::TempDir dir;
    test::writeDataBase("IN", threeLines());
    test::PipedRun run;
    ASSERT_TRUE(run.send("1\nIN\nOUT\n"));
    ASSERT_TRUE(run.waitForTranscript("ENTER CODE TO BE SELECTED"));
    run.feedEndlessly('7');
    constexpr std::size_t kFed = std::size_t(256) << 20;
    auto deadline = steady_clock::now() + std::chrono::seconds(60);
    while (run.sent() < kFed && steady_clock::now() < deadline) std::this_thread::sleep_for(milliseconds(5));
    ASSERT_GE(run.sent(), kFed) << "the program read too little of the endless answer";
    long peak = run.peakMemoryKiB();
    ASSERT_GT(peak, 0) << "the program has ended";
    EXPECT_LT(peak, long(kFed >> 10) / 4);

    run.signal(number);
    std::optional<int> status = run.exitWithin(milliseconds(1000));
    ASSERT_TRUE(status) << "the program went on after the signal";
    EXPECT_EQ(*status, 130);
    EXPECT_EQ(test::readText("errors.txt"), "kestrel: interrupted\n");
    EXPECT_TRUE(std::filesystem::exists("OUT.NDX"));
  }
}

// A pipe that stays open and silent: the title wait, the key wait after an
// invalid choice and a half-typed answer each end on SIGTERM at once.
TEST(ScriptAnswers, TerminationWhileWaitingForMoreInputEndsTheRun) {
  struct Wait {
    const char* what;
    std::string typed;
    std::string shown;  // in the transcript once the wait has begun
  };
  const Wait waits[] = {
      {"title", "", "DISCLAIMER"},
      {"key after an invalid choice", "9\n", "INVALID CHOICE - HIT ANY KEY TO RETRY"},
      {"half-typed answer", "1\nIN", "ENTER INPUT DATA BASE NAME: "},
  };
  for (const auto& wait : waits) {
    SCOPED_TRACE(wait.what);
    test::TempDir dir;
    test::PipedRun run;
    if (!wait.typed.empty()) {
      ASSERT_TRUE(run.send(wait.typed));
    }
    ASSERT_TRUE(run.waitForTranscript(wait.shown));
    run.signal(SIGTERM);
    std::optional<int> status = run.exitWithin(milliseconds(1000));
    ASSERT_TRUE(status) << "the program went on after SIGTERM";
    EXPECT_EQ(*status, 130);
    EXPECT_EQ(test::readText("errors.txt"), "kestrel: interrupted\n");
  }
}

}  // namespace
}  // namespace kestrel
