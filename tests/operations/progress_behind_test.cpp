#include "operations/progress_behind.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <new>
#include <vector>

#include "errors/interrupt.h"
#include "errors/run_error.h"
#include "support/raised_error.h"

namespace kestrel {
namespace {

// What the thread and the caller showed, in order: k for a number, 0 for a
// placing of the cursor alone.
std::vector<std::uint32_t> shown;
std::atomic<std::uint32_t> interruptWhenShowing{0};  // once, when a stretch holding it begins
std::uint32_t interruptedAt = 0;                      // the first number of that stretch
std::atomic<std::uint32_t> failWhenShowing{0};       // memory runs out when a stretch holding it begins

void place() { shown.push_back(0); }
// As the screen's putEachAt: the cursor placed, the interruption looked for,
// then every number of the stretch.
void showEach(std::uint32_t first, std::uint32_t last, bool heedInterrupt) {
  shown.push_back(0);
  std::uint32_t at = interruptWhenShowing.load();
  if (at >= first && at <= last && interruptWhenShowing.compare_exchange_strong(at, 0)) {
    interruptedAt = first;
    interruptSignal = SIGINT;
  }
  if (std::uint32_t fail = failWhenShowing.load(); fail >= first && fail <= last) throw std::bad_alloc();
  if (heedInterrupt) checkInterrupt();
  for (std::uint32_t k = first; k <= last; ++k) {
    if (k > first) shown.push_back(0);
    shown.push_back(k);
  }
}

// Told by the thread and the caller: what the screen would show, as above.
class RecordingReport : public OperationReport {
 public:
  void entryNumbers(std::uint32_t first, std::uint32_t last, bool heedStop) override { showEach(first, last, heedStop); }
  void placeEntryNumber() override { place(); }
  void entryNumber(float) override { ADD_FAILURE() << "entry numbers are told in bulk"; }
  void trimming(float) override { ADD_FAILURE() << "not trim"; }
  void trimmed(float, bool) override { ADD_FAILURE() << "not trim"; }
  void polygonNotTrimmed(float) override { ADD_FAILURE() << "not trim"; }
};
RecordingReport report;

// The numbers 1 to `last` each placed and shown; with a place alone before
// `interruptedAt` when the printing of that number was interrupted.
std::vector<std::uint32_t> expected(std::uint32_t last, std::uint32_t interruptedAt = 0) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t k = 1; k <= last; ++k) {
    if (k == interruptedAt) out.push_back(0);
    out.push_back(0);
    out.push_back(k);
  }
  return out;
}

struct Reset {
  Reset() {
    shown.clear();
    interruptWhenShowing = 0;
    interruptedAt = 0;
    failWhenShowing = 0;
    interruptSignal = 0;
  }
  ~Reset() { interruptSignal = 0; }
};

TEST(ProgressBehind, ShowsEachNumberOnceTheEntriesBeforeItAreDone) {
  for (std::uint32_t last : {1u, 700u, 5000u}) {
    Reset reset;
    ProgressBehind progress(report, interruptToken(), last);
    for (std::uint32_t k = 1; k <= last; ++k) progress.reached(k);
    progress.finish();
    EXPECT_EQ(shown, expected(last)) << last;
  }
}

TEST(ProgressBehind, ShowsEveryNumberWhenTheLoopMovesOnByManyEntries) {
  Reset reset;
  ProgressBehind progress(report, interruptToken(), 20000);
  for (std::uint32_t k = 1; k <= 20000; k += 777) progress.reachedAfterMany(k);
  progress.finish();
  EXPECT_EQ(shown, expected(20000));
}

TEST(ProgressBehind, AnErrorInAnEntryLeavesItsNumberShownAndNoneAfter) {
  Reset reset;
  ProgressBehind progress(report, interruptToken(), 5000);
  for (std::uint32_t k = 1; k <= 1234; ++k) progress.reached(k);
  progress.stopAt(1234);
  progress.finish();  // nothing more
  EXPECT_EQ(shown, expected(1234));
}

TEST(ProgressBehind, AnInterruptionSeenBeforeAnEntryStopsThereAsPrintingItWould) {
  Reset reset;
  ProgressBehind progress(report, interruptToken(), 5000);
  // The operator interrupts before the thread has shown anything: it stops
  // at the first number, and the run shows the numbers of the entries done.
  interruptSignal = SIGINT;
  ASSERT_TRUE(progress.interrupted());
  EXPECT_EQ(test::raisedError([&] { progress.interruptAt(900); }), int(kInterrupted));
  std::vector<std::uint32_t> want{0};  // the thread placed the cursor for 1 and met the interruption
  for (std::uint32_t shown : expected(899)) want.push_back(shown);
  want.push_back(0);  // the cursor placed for 900, which is not printed
  EXPECT_EQ(shown, want);
}

TEST(ProgressBehind, AnInterruptionMetByTheThreadStaysPendingWhileTheRunCatchesUp) {
  Reset reset;
  interruptWhenShowing = 300;
  ProgressBehind progress(report, interruptToken(), 2000);
  for (std::uint32_t k = 1; k <= 2000; ++k) progress.reached(k);
  progress.finish();
  // The thread stopped before the stretch holding 300; the rest were shown
  // after it, and the interruption is still there for the next place that looks.
  ASSERT_GE(interruptedAt, 1u);
  ASSERT_LE(interruptedAt, 300u);
  EXPECT_EQ(shown, expected(2000, interruptedAt));
  EXPECT_NE(interruptSignal.load(), 0);
}

// What else the thread meets reaches the caller, once the thread has stopped.
TEST(ProgressBehind, AFailureOfTheThreadIsRaisedWhereTheRunFinishes) {
  Reset reset;
  failWhenShowing = 700;
  ProgressBehind progress(report, interruptToken(), 2000);
  for (std::uint32_t k = 1; k <= 2000; ++k) progress.reached(k);
  EXPECT_THROW(progress.finish(), std::bad_alloc);
  EXPECT_EQ(interruptSignal.load(), 0);
}

}  // namespace
}  // namespace kestrel
