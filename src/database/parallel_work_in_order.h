// How runInOrder (parallel_work.h) hands results over.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

#include "database/wait_points.h"

namespace kestrel {

namespace detail {

// The hand-over takes no lock: result i goes into slot i % ahead, whose turn
// says which result the slot is for and how far that one has come. A lock
// taken by every worker and the calling thread for each result made them
// queue behind each other on a loaded machine. Nothing waits on anything but
// a turn, and a stop sets every turn, so a stop reaches every wait.
//
// The in-order steps are run by whichever worker finds the next result due
// made: a worker that has made a result takes the right to run them (a
// flag), runs them for as many results as are made in turn, and lets go;
// one that finds the right taken leaves its result to the holder, which
// looks once more after letting go. No worker waits for another's result.
template <class Result, class Produce, class Consume>
class OrderedRun {
 public:
  OrderedRun(std::size_t count, int workers, std::size_t ahead, const Produce& produce, const Consume& consume,
             const InOrderSteps<Result>& steps)
      : count_(count), workers_(workers), ahead_(std::max<std::size_t>(ahead, 1)), produce_(produce),
        consume_(consume), steps_(steps), slots_(ahead_), failures_(ahead_), turns_(ahead_) {
    for (std::size_t slot = 0; slot < ahead_; ++slot) turns_[slot].store(freeFor(slot), std::memory_order_relaxed);
  }

  void run() {
    {
      std::vector<int> workers(static_cast<std::size_t>(std::max(workers_, 0)));
      std::vector<int> notStarted;
      stillProducing_.store(static_cast<int>(workers.size()), std::memory_order_relaxed);
      auto body = [this](int) { work(); };
      std::vector<std::jthread> threads = startThreads(workers, body, notStarted);
      if (threads.empty()) return runHere();
      // Those that did not start count as done.
      auto missing = static_cast<int>(notStarted.size());
      if (missing > 0 && stillProducing_.fetch_sub(missing, std::memory_order_acq_rel) == missing) {
        callAfterProducing();
      }
      try {
        consumeInOrder();
      } catch (...) {
        stop();
        throw;  // once the threads are joined
      }
      stop();
    }
    if (afterFailure_) std::rethrow_exception(afterFailure_);
  }

 private:
  static constexpr std::size_t kStopped = ~std::size_t{0};
  static constexpr std::size_t freeFor(std::size_t i) { return 3 * i; }
  static constexpr std::size_t made(std::size_t i) { return 3 * i + 1; }  // its in-order step to come
  static constexpr std::size_t ready(std::size_t i) { return 3 * i + 2; }

  std::atomic<std::size_t>& turnOf(std::size_t i) { return turns_[i % ahead_]; }

  // Waits until the turn of result i's slot is `wanted`; false when the run is over.
  bool waitForTurn(std::size_t i, std::size_t wanted) {
    std::atomic<std::size_t>& turn = turnOf(i);
    for (std::size_t now = turn.load(std::memory_order_acquire); now != wanted;
         now = turn.load(std::memory_order_acquire)) {
      if (now == kStopped) return false;
      turn.wait(now, std::memory_order_acquire);
    }
    return true;
  }

  // Moves result i's slot on from `from`; false when a stop came first, which
  // every thread must still see.
  bool pass(std::size_t i, std::size_t from, std::size_t to) {
    std::size_t expected = from;
    if (!turnOf(i).compare_exchange_strong(expected, to)) return false;
    turnOf(i).notify_all();  // the calling thread, or the worker of result i + ahead
    return true;
  }

  void stop() {
    for (std::atomic<std::size_t>& turn : turns_) {
      turn.store(kStopped);
      turn.notify_all();
    }
  }

  void work() {
    produceInTurn();
    if (stillProducing_.fetch_sub(1, std::memory_order_acq_rel) == 1) callAfterProducing();
  }

  void produceInTurn() {
    for (;;) {
      std::size_t i = nextToMake_.fetch_add(1, std::memory_order_relaxed);
      if (i >= count_) return;
      reachWaitPoint(WaitPoint::kTaken, i);
      if (!waitForTurn(i, freeFor(i))) return;
      try {
        reachWaitPoint(WaitPoint::kProducing, i);
        produce_(i, slots_[i % ahead_]);
      } catch (...) {
        failures_[i % ahead_] = std::current_exception();  // raised where result i is due
      }
      reachWaitPoint(WaitPoint::kMade, i);
      if (!steps_.inOrder) {
        if (!pass(i, freeFor(i), ready(i))) return;
        continue;
      }
      if (!pass(i, freeFor(i), made(i))) return;
      runDueInOrderSteps();
    }
  }

  void runDueInOrderSteps() {
    for (;;) {
      if (ordering_.exchange(true)) return;  // the holder will look again
      bool stopped = false;
      for (std::size_t n = nextInOrder_.load(std::memory_order_relaxed);
           n < count_ && !chainBroken_.load(std::memory_order_relaxed) && turnOf(n).load() == made(n); ++n) {
        std::exception_ptr& failure = failures_[n % ahead_];
        if (!failure) {
          try {
            reachWaitPoint(WaitPoint::kInOrder, n);
            steps_.inOrder(n, slots_[n % ahead_]);
          } catch (...) {
            failure = std::current_exception();
          }
        }
        // After a failure no result is due any more: the run ends at result n.
        if (failure) chainBroken_.store(true, std::memory_order_relaxed);
        if (!pass(n, made(n), ready(n))) {
          stopped = true;
          break;
        }
        nextInOrder_.store(n + 1, std::memory_order_relaxed);
      }
      ordering_.store(false);
      if (stopped || chainBroken_.load(std::memory_order_relaxed)) return;
      // A result made while the right was held may have been left to it.
      std::size_t next = nextInOrder_.load(std::memory_order_relaxed);
      if (next >= count_ || turnOf(next).load() != made(next)) return;
    }
  }

  void consumeInOrder() {
    for (std::size_t i = 0; i < count_; ++i) {
      reachWaitPoint(WaitPoint::kConsumerWaits, i);
      waitForTurn(i, ready(i));  // only this thread stops the run
      if (std::exception_ptr failure = failures_[i % ahead_]) std::rethrow_exception(failure);
      if (!consume_(i, slots_[i % ahead_])) return;
      pass(i, ready(i), freeFor(i + ahead_));
    }
  }

  // The whole run on the calling thread, for want of a worker.
  void runHere() {
    bool called = false;
    auto after = [&] {
      if (!called) callAfterProducing();
      called = true;
    };
    try {
      for (std::size_t i = 0; i < count_; ++i) {
        Result& result = slots_[i % ahead_];
        produce_(i, result);
        if (steps_.inOrder) steps_.inOrder(i, result);
        if (i + 1 == count_) after();
        if (!consume_(i, result)) break;
      }
    } catch (...) {
      after();
      throw;
    }
    after();
    if (afterFailure_) std::rethrow_exception(afterFailure_);
  }

  void callAfterProducing() {
    if (!steps_.afterProducing) return;
    try {
      steps_.afterProducing();
    } catch (...) {
      afterFailure_ = std::current_exception();  // raised once the last result is taken
    }
  }

  const std::size_t count_;
  const int workers_;
  const std::size_t ahead_;
  const Produce& produce_;
  const Consume& consume_;
  const InOrderSteps<Result>& steps_;
  std::vector<Result> slots_;
  std::vector<std::exception_ptr> failures_;  // of the result in each slot, made or put in order
  std::vector<std::atomic<std::size_t>> turns_;
  std::atomic<std::size_t> nextToMake_{0};
  std::atomic<int> stillProducing_{0};
  std::atomic<bool> ordering_{false};  // the right to run the in-order steps
  std::atomic<std::size_t> nextInOrder_{0};
  std::atomic<bool> chainBroken_{false};
  std::exception_ptr afterFailure_;
};

}  // namespace detail

template <class Result, class Produce, class Consume>
void runInOrder(std::size_t count, int workers, std::size_t ahead, const Produce& produce, const Consume& consume,
                const InOrderSteps<Result>& steps) {
  detail::OrderedRun<Result, Produce, Consume>(count, workers, ahead, produce, consume, steps).run();
}

}  // namespace kestrel
