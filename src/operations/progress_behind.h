// The entry numbers that an operation tells before each entry, told on a
// thread of their own while the operation works ahead: number k is told
// once entries 1 to k - 1 are done, and when the work ends the report has
// been told just the numbers it would have been told had each been told
// before its entry, an interruption included. Nothing else may be told to
// the report until finish() or stopAt() has returned.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <thread>

#include "database/operation_report.h"
#include "errors/stop_token.h"

namespace kestrel {

class ProgressBehind {
 public:
  // Tells the report first, first + 1, ... last (OperationReport::
  // entryNumbers), one after the other as the operation's loop does, at most
  // kShownAtOnce numbers at a time; an interruption that the report meets
  // while telling is raised before the first of them or not at all.
  static constexpr std::uint32_t kShownAtOnce = 4096;  // so that the screen keeps up
  ProgressBehind(OperationReport& report, StopToken stop, std::uint32_t last);
  ~ProgressBehind();  // stops the thread where it stands
  ProgressBehind(const ProgressBehind&) = delete;
  ProgressBehind& operator=(const ProgressBehind&) = delete;

  // Entries 1 to k - 1 are done: k may be shown. The thread is told every
  // so many entries, not for each (the count shared between the two threads
  // would go back and forth between their caches), woken every so many more,
  // and told and woken sooner when it waits, so that the numbers on the
  // screen keep up with slow entries too.
  void reached(std::uint32_t k) {
    if (k % kTellEvery != 0 && (k % kTellWaitingEvery != 0 || !waiting_.load(std::memory_order_relaxed))) return;
    allowed_.store(k, std::memory_order_release);
    if (k % kWakeEvery == 0 || waiting_.load(std::memory_order_relaxed)) allowed_.notify_one();
  }
  // As reached, for a loop that moves on by many entries at a time: the
  // thread is told every time.
  void reachedAfterMany(std::uint32_t k) {
    allowed_.store(k, std::memory_order_release);
    allowed_.notify_one();
  }
  // True when the run is to stop before entry k: the operator interrupted it.
  bool interrupted() const;
  // The loop ended after entry `last`: every number shown. What the thread
  // met while showing, an interruption apart, is raised here.
  void finish();
  // The run ends in entry k: numbers up to k shown, and none after. After
  // finish, stopAt or interruptAt, the others do nothing.
  void stopAt(std::uint32_t k);
  // The run ends as it was about to show k (interrupted): numbers up to k - 1
  // shown and the cursor placed for k; raises the interruption.
  [[noreturn]] void interruptAt(std::uint32_t k);

 private:
  void run();
  void showAllowingInterrupt(std::uint32_t first, std::uint32_t last);
  void finishAt(std::uint32_t through);

  static constexpr std::uint32_t kTellEvery = 64;
  static constexpr std::uint32_t kWakeEvery = 512;
  static constexpr std::uint32_t kTellWaitingEvery = 8;

  OperationReport& report_;
  StopToken stop_;
  std::uint32_t last_;
  // Each written by one thread and read by the other, so each on a cache line of its own.
  alignas(64) std::atomic<std::uint32_t> allowed_{0};
  alignas(64) std::atomic<std::uint32_t> shown_{0};
  alignas(64) std::atomic<bool> sawInterrupt_{false};
  alignas(64) std::atomic<bool> waiting_{false};
  std::exception_ptr failure_;  // of the thread, other than an interruption
  std::thread thread_;
};

}  // namespace kestrel
