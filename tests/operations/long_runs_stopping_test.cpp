// The long runs of the menu stopped part way (a full disk, an interruption,
// memory that cannot be had) while their threads are held at each point
// where they can wait: every run ends, and where the stop comes from the
// files it ends just as it does with no thread held.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "errors/interrupt.h"
#include "menu/menu_choices.h"
#include "numbered_files/file_table.h"
#include "support/data_base_files.h"
#include "support/held_threads.h"
#include "support/raised_error.h"
#include "support/size_limit.h"
#include "support/temp_dir.h"
#include "support/virtual_console.h"

#if KESTREL_WAIT_POINTS

namespace kestrel {
namespace {

using test::HeldThreads;
using test::readBytes;

struct LongRun {
  const char* name;
  void (*operation)(FileTable&);
  const char* answers;
  std::vector<std::string> outputs;
};

const std::vector<LongRun>& longRuns() {
  static const std::vector<LongRun> runs = {
      {"select", selectByCode, "IN\nOUT\n-1\n", {"OUT.NDX", "OUT.LSF", "OUT.NOD"}},
      {"rotate", rotateDataBase, "IN\nOUT\n33.3\n", {"OUT.NDX", "OUT.LSF", "OUT.NOD"}},
      {"fragment", fragmentLineWork, "IN\nOUT\n", {"OUT.NDX", "OUT.LSF", "OUT.NOD"}},
      {"export", exportAscii, "IN\nOUT.TXT\n-1\n", {"OUT.TXT"}},
      {"import", importAscii, "IN.TXT\nOUT\n", {"OUT.NDX", "OUT.LSF", "OUT.NOD"}},
  };
  return runs;
}

// What a run left: how it ended (0, an error number, or -100 for memory
// that could not be had), the screen's transcript and the output files.
struct Outcome {
  int ended = 0;
  std::string transcript;
  std::vector<std::vector<unsigned char>> files;
  bool operator==(const Outcome&) const = default;
};

constexpr int kOutOfMemoryEnd = -100;

Outcome runUnder(const LongRun& run, rlim_t limit) {
  for (const std::string& output : run.outputs) std::filesystem::remove(output);
  Outcome outcome;
  test::ScopedVirtualConsole console;
  FileTable files{interruptToken()};  // the menu run's, which the tests interrupt
  console->type(run.answers);
  outcome.ended = test::withSizeLimit(limit, [&] {
    try {
      run.operation(files);
    } catch (const std::bad_alloc&) {
      throw RunError(kOutOfMemoryEnd, CallSite::current());
    }
  });
  test::withSizeLimit(limit, [&] { files.closeAll(); });
  interruptSignal = 0;
  outcome.transcript = console->transcript();
  for (const std::string& output : run.outputs) {
    outcome.files.push_back(std::filesystem::exists(output) ? readBytes(output) : std::vector<unsigned char>{});
  }
  return outcome;
}

// Runs of 12,000 entries of 1 to 6 positions, of every class; the line ends
// repeat on a grid, so that the node file holds few nodes, and the input's
// node file has some of them, where fragment cuts.
class LongRunsStopping : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TestDataBase db;
    for (int k = 0; k < 12000; ++k) {
      std::vector<Position> positions;
      for (int j = 0; j <= k % 6; ++j) positions.push_back({float((k + j) % 40) * 2.5f, float(j % 5) * 1.25f});
      db.entries.push_back({float(k % 700), positions, float(k % 97), -1.5f});
    }
    test::writeDataBase("IN", db);
    std::vector<NodeRecord> nodes;
    for (int n = 0; n < 40; n += 3) nodes.push_back({float(n) * 2.5f, 1.25f, 2});
    test::writeBytes("IN.NOD", test::nodeFileBytes(std::int16_t(nodes.size()), nodes));
    // The text the import reads is what the export writes.
    ASSERT_EQ(runUnder(longRuns()[3], 0).ended, 0);
    std::filesystem::rename("OUT.TXT", "IN.TXT");
  }
  ~LongRunsStopping() override { interruptSignal = 0; }

  // The number of results the run's threads make, counted at a wait point.
  static std::size_t resultsOf(const LongRun& run) {
    std::atomic<std::size_t> most{0};
    {
      HeldThreads counting(WaitPoint::kProducing, [&](std::size_t i) {
        for (std::size_t seen = most.load(); seen < i + 1 && !most.compare_exchange_weak(seen, i + 1);) {
        }
        return false;
      }, std::chrono::milliseconds(0));
      runUnder(run, 0);
    }
    return most.load();
  }

  test::TempDir dir;
};

// Every other result's thread held a little at one wait point, under limits
// that stop each run early, half way and late: each run ends as it does with
// no thread held, byte for byte and screen for screen.
TEST_F(LongRunsStopping, UnderSizeLimitsEachRunEndsAsItDoesWithNoThreadHeld) {
  for (const LongRun& run : longRuns()) {
    Outcome whole = runUnder(run, 0);
    ASSERT_EQ(whole.ended, 0) << run.name;
    std::size_t written = 0;
    for (const std::vector<unsigned char>& file : whole.files) written = std::max(written, file.size());
    for (double share : {0.1, 0.5, 0.9}) {
      auto limit = static_cast<rlim_t>(double(written) * share);
      Outcome unheld = runUnder(run, limit);
      EXPECT_EQ(unheld.ended, kDiskFull) << run.name << " " << limit;
      for (WaitPoint point : test::kEveryWaitPoint) {
        std::string what = std::string(run.name) + " under " + std::to_string(limit) + ", held at " +
                           test::nameOf(point);
        Outcome held;
        {
          HeldThreads holding(point, [](std::size_t i) { return i % 2 == 1; }, std::chrono::milliseconds(2));
          test::endsWithin(std::chrono::seconds(60), what, [&] { held = runUnder(run, limit); });
        }
        EXPECT_TRUE(held == unheld) << what;
      }
    }
  }
}

// Memory that cannot be had while the first, a middle or the last result is
// made, or an interruption as the first, a middle or the last result is
// due: the run ends with it.
TEST_F(LongRunsStopping, AFailureOrAnInterruptionAtAResultEndsTheRun) {
  for (const LongRun& run : longRuns()) {
    std::size_t results = resultsOf(run);
    ASSERT_GE(results, 3u) << run.name;
    for (std::size_t at : {std::size_t{0}, results / 2, results - 1}) {
      std::string what = std::string(run.name) + " at result " + std::to_string(at) + " of " +
                         std::to_string(results);
      {
        HeldThreads failing(WaitPoint::kProducing, [at](std::size_t i) { return i == at; },
                            std::chrono::milliseconds(0), [] { throw std::bad_alloc(); });
        test::endsWithin(std::chrono::seconds(60), what, [&] {
          EXPECT_EQ(runUnder(run, 0).ended, kOutOfMemoryEnd) << what;
        });
      }
      {
        HeldThreads interrupting(WaitPoint::kConsumerWaits, [at](std::size_t i) { return i == at; },
                                 std::chrono::milliseconds(0), [] { interruptSignal = SIGINT; });
        test::endsWithin(std::chrono::seconds(60), what, [&] {
          EXPECT_EQ(runUnder(run, 0).ended, int(kInterrupted)) << what;
        });
      }
    }
  }
}

}  // namespace
}  // namespace kestrel

#endif
