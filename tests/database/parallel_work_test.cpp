#include "database/parallel_work.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/held_threads.h"

namespace kestrel {
namespace {

struct Square {
  std::uint64_t index = 0;
  std::uint64_t value = 0;
};

// Every result handed over once, in order, made from its own index, for
// more workers than slots, one slot, and runs of every size.
TEST(RunInOrder, HandsOverEveryResultInOrder) {
  struct Case {
    std::size_t count;
    int workers;
    std::size_t ahead;
  };
  for (Case c : {Case{0, 1, 1}, Case{1, 4, 8}, Case{1000, 8, 16}, Case{1000, 3, 1}, Case{57, 16, 2}, Case{5000, 2, 3}}) {
    std::vector<std::uint64_t> seen;
    runInOrder<Square>(
        c.count, c.workers, c.ahead,
        [](std::size_t i, Square& square) {
          if (i % 7 == 0) std::this_thread::yield();  // results out of order
          square = {i, std::uint64_t(i) * i};
        },
        [&](std::size_t i, Square& square) {
          EXPECT_EQ(square.index, i);
          EXPECT_EQ(square.value, std::uint64_t(i) * i);
          seen.push_back(i);
          return true;
        });
    ASSERT_EQ(seen.size(), c.count) << c.count << " " << c.workers << " " << c.ahead;
    for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], i);
  }
}

// Consume ending the run, by returning false or by raising: nothing after
// it is handed over, no result further than `ahead` beyond it is made, and
// the workers have stopped when runInOrder is left.
TEST(RunInOrder, StopsWhereConsumeEndsIt) {
  for (bool raise : {false, true}) {
    std::atomic<std::size_t> made{0};
    std::atomic<std::size_t> furthest{0};
    std::vector<std::size_t> seen;
    auto run = [&] {
      runInOrder<Square>(
          100000, 6, 12,
          [&](std::size_t i, Square& square) {
            square.index = i;
            made.fetch_add(1);
            std::size_t before = furthest.load();
            while (i > before && !furthest.compare_exchange_weak(before, i)) {
            }
          },
          [&](std::size_t i, Square&) {
            seen.push_back(i);
            if (i == 300 && raise) throw std::runtime_error("stop");
            return i != 300;
          });
    };
    if (raise) {
      EXPECT_THROW(run(), std::runtime_error);
    } else {
      run();
    }
    std::size_t madeWhenLeft = made.load();
    EXPECT_EQ(seen.size(), 301u) << raise;
    EXPECT_EQ(seen.back(), 300u) << raise;
    EXPECT_LT(furthest.load(), 300u + 12u) << raise;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(made.load(), madeWhenLeft) << raise;  // no worker goes on after the return
  }
}

// afterProducing runs once, on a worker, with every result made and no
// produce running, before runInOrder returns; also when consume ends the run
// early, with the results made by then.
TEST(RunInOrder, AfterProducingRunsOnceWhenNoResultIsBeingMade) {
  for (std::size_t stopAt : {std::size_t{5000}, std::size_t{40}}) {
    std::atomic<int> producing{0};
    std::atomic<std::size_t> made{0};
    std::atomic<int> calls{0};
    int producingThen = -1;
    std::size_t madeThen = 0;
    std::thread::id calledOn;
    runInOrder<Square>(
        5000, 6, 12,
        [&](std::size_t i, Square& square) {
          producing.fetch_add(1);
          if (i % 5 == 0) std::this_thread::yield();
          square.index = i;
          made.fetch_add(1);
          producing.fetch_sub(1);
        },
        [&](std::size_t i, Square&) { return i + 1 < stopAt; },
        {.inOrder = {}, .afterProducing = [&] {
          calls.fetch_add(1);
          producingThen = producing.load();
          madeThen = made.load();
          calledOn = std::this_thread::get_id();
        }});
    EXPECT_EQ(calls.load(), 1) << stopAt;
    EXPECT_EQ(producingThen, 0) << stopAt;
    EXPECT_EQ(madeThen, made.load()) << stopAt;
    EXPECT_NE(calledOn, std::this_thread::get_id()) << stopAt;
    if (stopAt == 5000) {
      EXPECT_EQ(madeThen, 5000u);
    }
  }
}

// The in-order step sees every result once, one after the other, after it
// is made and before it is taken; the same with no worker at all, when
// everything runs on the calling thread.
TEST(RunInOrder, InOrderStepsSeeTheResultsOneAfterTheOther) {
  for (int workers : {0, 1, 5}) {
    std::vector<std::size_t> ordered;
    std::vector<std::size_t> taken;
    runInOrder<Square>(
        3000, workers, 7,
        [](std::size_t i, Square& square) {
          if (i % 3 == 0) std::this_thread::yield();
          square = {i, 0};
        },
        [&](std::size_t i, Square& square) {
          EXPECT_EQ(square.value, i * 2) << workers;
          taken.push_back(i);
          return true;
        },
        {.inOrder = [&](std::size_t i, Square& square) {
          EXPECT_EQ(square.index, i);
          square.value = ordered.size() * 2;  // counts the calls before it
          ordered.push_back(i);
        }, .afterProducing = {}});
    ASSERT_EQ(ordered.size(), 3000u) << workers;
    ASSERT_EQ(taken.size(), 3000u) << workers;
    for (std::size_t i = 0; i < 3000; ++i) ASSERT_EQ(ordered[i], i) << workers;
  }
}

// Where a step fails (`failAt`), and what the run has handed over by then.
enum class FailingStep { kProduce, kInOrder, kConsume, kAfterProducing };

struct FailureCase {
  FailingStep step;
  std::size_t failAt;
};

// What a step raises is raised on the calling thread, where its result was
// due: every result before it is handed over and none after, whatever the
// timing of the threads; what afterProducing raises comes once the last
// result is taken.
TEST(RunInOrder, AFailureIsRaisedWhereItsResultIsDue) {
  constexpr std::size_t kCount = 500;
  for (FailureCase c : {FailureCase{FailingStep::kProduce, 0}, FailureCase{FailingStep::kProduce, 250},
                        FailureCase{FailingStep::kProduce, kCount - 1}, FailureCase{FailingStep::kInOrder, 0},
                        FailureCase{FailingStep::kInOrder, 250}, FailureCase{FailingStep::kInOrder, kCount - 1},
                        FailureCase{FailingStep::kConsume, 250}, FailureCase{FailingStep::kAfterProducing, 0}}) {
    for (int workers : {0, 4}) {
      std::vector<std::size_t> taken;
      auto failHere = [&](FailingStep step, std::size_t i) {
        if (step == c.step && i == c.failAt) throw std::bad_alloc();
      };
      InOrderSteps<Square> steps;
      steps.inOrder = [&](std::size_t i, Square&) { failHere(FailingStep::kInOrder, i); };
      steps.afterProducing = [&] { failHere(FailingStep::kAfterProducing, 0); };
      auto run = [&] {
        runInOrder<Square>(
            kCount, workers, 6,
            [&](std::size_t i, Square& square) {
              if (i % 5 == 0) std::this_thread::yield();
              failHere(FailingStep::kProduce, i);
              square.index = i;
            },
            [&](std::size_t i, Square&) {
              failHere(FailingStep::kConsume, i);
              taken.push_back(i);
              return true;
            },
            steps);
      };
      std::string what = "step " + std::to_string(int(c.step)) + " at " + std::to_string(c.failAt) + ", " +
                         std::to_string(workers) + " workers";
      EXPECT_THROW(run(), std::bad_alloc) << what;
      std::size_t expected = c.step == FailingStep::kAfterProducing ? kCount : c.failAt;
      ASSERT_EQ(taken.size(), expected) << what;
      for (std::size_t i = 0; i < taken.size(); ++i) ASSERT_EQ(taken[i], i) << what;
    }
  }
}

// The thread counts follow the processors the process may run on, as
// taskset sets them, not those of the machine.
TEST(PartsFor, CountsTheProcessorsThisProcessMayRunOn) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(usableProcessors(), 1);
  EXPECT_EQ(partsFor(1u << 30, 1), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(usableProcessors(), CPU_COUNT(&all));
  EXPECT_EQ(partsFor(1u << 30, 1), std::min(CPU_COUNT(&all), kMostParts));
  EXPECT_EQ(partsFor(10, 4), std::min({CPU_COUNT(&all), kMostParts, 2}));
  EXPECT_EQ(partsFor(1u << 30, 1, 3), std::min(CPU_COUNT(&all), 3));
}

#if KESTREL_WAIT_POINTS

// How a run is stopped in the held-threads cases, and at which result.
enum class Stop { kConsumeReturnsFalse, kConsumeRaises, kInOrderRaises, kProduceRaises };

// A stop at the first, a middle and the last result while a thread is held
// at each point where it can wait, for the result before the stop, the one
// of the stop and the one after it: the run ends, and hands over just the
// results before the stop. A wait that outlives the stop would hang here,
// which the watch turns into a failure.
TEST(RunInOrder, EndsWhenStoppedWhileThreadsAreHeldAtEachWaitPoint) {
  constexpr std::size_t kCount = 40;
  for (WaitPoint point : test::kEveryWaitPoint) {
    for (Stop stop : {Stop::kConsumeReturnsFalse, Stop::kConsumeRaises, Stop::kInOrderRaises, Stop::kProduceRaises}) {
      for (std::size_t stopAt : {std::size_t{0}, kCount / 2, kCount - 1}) {
        for (std::size_t heldFor : {stopAt == 0 ? std::size_t{0} : stopAt - 1, stopAt, stopAt + 1}) {
          std::string what = "held at " + test::nameOf(point) + " for " + std::to_string(heldFor) + ", stop " +
                             std::to_string(int(stop)) + " at " + std::to_string(stopAt);
          test::HeldThreads held(point, [heldFor](std::size_t i) { return i == heldFor; },
                                 std::chrono::milliseconds(30));
          std::vector<std::size_t> taken;
          InOrderSteps<Square> steps;
          steps.inOrder = [&](std::size_t i, Square&) {
            if (stop == Stop::kInOrderRaises && i == stopAt) throw std::runtime_error("in order");
          };
          bool raised = false;
          test::endsWithin(std::chrono::seconds(20), what, [&] {
            try {
              runInOrder<Square>(
                  kCount, 4, 3,
                  [&](std::size_t i, Square& square) {
                    if (stop == Stop::kProduceRaises && i == stopAt) throw std::runtime_error("produce");
                    square.index = i;
                  },
                  [&](std::size_t i, Square&) {
                    if (i == stopAt && stop == Stop::kConsumeReturnsFalse) return false;
                    if (i == stopAt && stop == Stop::kConsumeRaises) throw std::runtime_error("consume");
                    taken.push_back(i);
                    return true;
                  },
                  steps);
            } catch (const std::runtime_error&) {
              raised = true;
            }
          });
          EXPECT_EQ(raised, stop != Stop::kConsumeReturnsFalse) << what;
          EXPECT_EQ(taken.size(), stopAt) << what;
        }
      }
    }
  }
}

#endif

}  // namespace
}  // namespace kestrel
