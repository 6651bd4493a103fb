#include "database/parallel_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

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

}  // namespace
}  // namespace kestrel
