#include "operations/progress_behind.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <vector>

#include "support/raised_error.h"
#include "textio/errors/interrupt.h"
#include "textio/errors/run_error.h"

namespace kestrel {
namespace {

// What the thread and the caller showed, in order: k for a number, 0 for a
// placing of the cursor alone.
std::vector<std::uint32_t> shown;
std::atomic<std::uint32_t> interruptWhenShowing{0};  // once

void place() { shown.push_back(0); }
void show(float k) {
  shown.push_back(0);
  auto number = static_cast<std::uint32_t>(k);
  std::uint32_t at = number;
  if (interruptWhenShowing.compare_exchange_strong(at, 0)) interruptSignal = SIGINT;
  checkInterrupt();  // as printing on the screen does
  shown.push_back(number);
}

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
    interruptSignal = 0;
  }
  ~Reset() { interruptSignal = 0; }
};

TEST(ProgressBehind, ShowsEachNumberOnceTheEntriesBeforeItAreDone) {
  for (std::uint32_t last : {1u, 700u, 5000u}) {
    Reset reset;
    ProgressBehind progress(show, place, last);
    for (std::uint32_t k = 1; k <= last; ++k) progress.reached(k);
    progress.finish();
    EXPECT_EQ(shown, expected(last)) << last;
  }
}

TEST(ProgressBehind, AnErrorInAnEntryLeavesItsNumberShownAndNoneAfter) {
  Reset reset;
  ProgressBehind progress(show, place, 5000);
  for (std::uint32_t k = 1; k <= 1234; ++k) progress.reached(k);
  progress.stopAt(1234);
  progress.finish();  // nothing more
  EXPECT_EQ(shown, expected(1234));
}

TEST(ProgressBehind, AnInterruptionSeenBeforeAnEntryStopsThereAsPrintingItWould) {
  Reset reset;
  ProgressBehind progress(show, place, 5000);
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
  ProgressBehind progress(show, place, 2000);
  for (std::uint32_t k = 1; k <= 2000; ++k) progress.reached(k);
  progress.finish();
  // The thread stopped at 300; the rest were shown after it, and the
  // interruption is still there for the next place that looks.
  EXPECT_EQ(shown, expected(2000, 300));
  EXPECT_NE(interruptSignal, 0);
}

}  // namespace
}  // namespace kestrel
