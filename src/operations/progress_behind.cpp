#include "operations/progress_behind.h"

#include <algorithm>

#include "errors/run_error.h"

namespace kestrel {

namespace {

constexpr std::uint32_t kStopped = ~std::uint32_t{0};

}  // namespace

ProgressBehind::ProgressBehind(OperationReport& report, StopToken stop, std::uint32_t last)
    : report_(report), stop_(stop), last_(last) {
  thread_ = std::thread([this] { run(); });
}

ProgressBehind::~ProgressBehind() {
  allowed_.store(kStopped, std::memory_order_release);
  allowed_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void ProgressBehind::run() {
  try {
    for (std::uint32_t k = 1; k <= last_;) {
      std::uint32_t allowed;
      for (;;) {
        allowed = allowed_.load(std::memory_order_acquire);
        if (allowed == kStopped) return;
        if (allowed >= k) break;
        waiting_.store(true, std::memory_order_relaxed);
        allowed_.wait(allowed, std::memory_order_acquire);
        waiting_.store(false, std::memory_order_relaxed);
      }
      std::uint32_t through = std::min({allowed, last_, k + (kShownAtOnce - 1)});
      report_.entryNumbers(k, through, true);
      shown_.store(through, std::memory_order_release);
      k = through + 1;
    }
  } catch (const RunError& error) {
    // An interruption: the number was not printed, and the run stops where
    // the operation next looks.
    if (error.number() != kInterrupted) failure_ = std::current_exception();
    sawInterrupt_.store(true, std::memory_order_release);
  } catch (...) {
    failure_ = std::current_exception();  // raised once the thread is joined
    sawInterrupt_.store(true, std::memory_order_release);
  }
}

bool ProgressBehind::interrupted() const {
  return stop_.requested() || sawInterrupt_.load(std::memory_order_relaxed);
}

// Shows first to last although the run has been interrupted: the interruption stays
// pending for the next place that looks for it.
void ProgressBehind::showAllowingInterrupt(std::uint32_t first, std::uint32_t last) {
  for (std::uint32_t k = first; k <= last; k += kShownAtOnce) {
    report_.entryNumbers(k, std::min(last, k + (kShownAtOnce - 1)), false);
  }
}

void ProgressBehind::finishAt(std::uint32_t through) {
  if (!thread_.joinable()) return;  // finished already
  allowed_.store(through, std::memory_order_release);
  allowed_.notify_one();
  while (shown_.load(std::memory_order_acquire) < through && !sawInterrupt_.load(std::memory_order_acquire)) {
    std::this_thread::yield();
  }
  allowed_.store(kStopped, std::memory_order_release);
  allowed_.notify_one();
  thread_.join();
  if (failure_) std::rethrow_exception(failure_);
  std::uint32_t shown = shown_.load(std::memory_order_acquire);
  if (shown < through) showAllowingInterrupt(shown + 1, through);
}

void ProgressBehind::finish() { finishAt(last_); }

void ProgressBehind::stopAt(std::uint32_t k) { finishAt(k); }

void ProgressBehind::interruptAt(std::uint32_t k) {
  finishAt(k - 1);
  report_.placeEntryNumber();
  stop_.check();
  raiseError(kInterrupted);  // the thread saw a signal that has since been taken back
}

}  // namespace kestrel
