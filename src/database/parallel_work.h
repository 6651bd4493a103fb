// Work split over a few threads for the loops that run over every entry or
// position of a large data base. Each part works on its own share and writes
// only its own results; the caller puts them together in order, so the
// outcome is the one a single thread gives. The parts raise nothing.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

namespace kestrel {

// How many parts `items` are worth splitting into: one for every
// `itemsPerPart` items, at most as many as the machine has cores and at most 8
// (the copies are bounded by memory, not by cores, beyond that).
inline int partsFor(std::uint64_t items, std::uint64_t itemsPerPart) {
  std::uint64_t cores = std::max(1u, std::thread::hardware_concurrency());
  std::uint64_t wanted = items / std::max<std::uint64_t>(itemsPerPart, 1);
  return static_cast<int>(std::clamp<std::uint64_t>(wanted, 1, std::min<std::uint64_t>(cores, 8)));
}

// Calls work(part) for part = 0 to parts - 1, part 0 on the calling thread,
// and returns when all are done.
template <class Work>
void runInParallel(int parts, const Work& work) {
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(std::max(parts - 1, 0)));
  for (int part = 1; part < parts; ++part) threads.emplace_back([&work, part] { work(part); });
  work(0);
  for (std::thread& thread : threads) thread.join();
}

// The share [begin, end) of part `part` of `parts` of the items 0 to count - 1.
struct Share {
  std::uint64_t begin;
  std::uint64_t end;
};
inline Share shareOf(std::uint64_t count, int parts, int part) {
  return {count * std::uint64_t(part) / std::uint64_t(parts), count * std::uint64_t(part + 1) / std::uint64_t(parts)};
}

// Makes results 0 to count - 1 with produce(i, result) on `workers`
// threads, at most `ahead` of them held at once, and hands them to
// consume(i, result) on the calling thread in order of i. The result objects
// are used again, so that produce fills one that may still hold the memory of
// an earlier result: large results cost no fresh memory each time. When
// consume returns false or raises, no further result is handed over; the
// workers are stopped and joined before runInOrder returns or the error goes on.
//
// With `afterProducing`, that is called once, on the worker that stops last,
// when no produce runs any more and none will start: work that needs every
// result made can begin there while the consumer takes the last of them. It
// raises nothing either.
//
// The hand-over takes no lock: result i goes into slot i % ahead, whose turn
// says which result it waits for and whether that one is in it. A lock taken
// by every worker and the consumer for each result made them queue behind
// each other on a loaded machine.
struct NothingAfterProducing {
  void operator()() const {}
};

template <class Result, class Produce, class Consume, class AfterProducing = NothingAfterProducing>
void runInOrder(std::size_t count, int workers, std::size_t ahead, const Produce& produce, const Consume& consume,
                const AfterProducing& afterProducing = {}) {
  // 2i: slot free for result i; 2i + 1: result i in it; kStopped: the run is over.
  constexpr std::size_t kStopped = ~std::size_t{0};
  std::vector<Result> slots(ahead);
  std::vector<std::atomic<std::size_t>> turns(ahead);
  for (std::size_t slot = 0; slot < ahead; ++slot) turns[slot].store(2 * slot, std::memory_order_relaxed);
  std::atomic<std::size_t> nextToMake{0};
  // Waits until the turn of slot i % ahead is `wanted`; false when the run is over.
  auto waitForTurn = [&](std::size_t i, std::size_t wanted) {
    std::atomic<std::size_t>& turn = turns[i % ahead];
    for (std::size_t now = turn.load(std::memory_order_acquire); now != wanted; now = turn.load(std::memory_order_acquire)) {
      if (now == kStopped) return false;
      turn.wait(now, std::memory_order_acquire);
    }
    return true;
  };
  auto passTurn = [&](std::size_t i, std::size_t next) {
    turns[i % ahead].store(next, std::memory_order_release);
    turns[i % ahead].notify_all();  // the consumer, or the worker of result i + ahead
  };
  auto produceInTurn = [&] {
    for (;;) {
      std::size_t i = nextToMake.fetch_add(1, std::memory_order_relaxed);
      if (i >= count || !waitForTurn(i, 2 * i)) return;
      produce(i, slots[i % ahead]);
      // Not over a stop that came meanwhile, which the others must still see.
      std::size_t mine = 2 * i;
      if (!turns[i % ahead].compare_exchange_strong(mine, 2 * i + 1, std::memory_order_acq_rel)) return;
      turns[i % ahead].notify_all();
    }
  };
  std::atomic<int> stillProducing{workers};
  auto work = [&] {
    produceInTurn();
    if (stillProducing.fetch_sub(1, std::memory_order_acq_rel) == 1) afterProducing();
  };
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) threads.emplace_back(work);
  auto finish = [&] {
    for (std::size_t slot = 0; slot < ahead; ++slot) passTurn(slot, kStopped);
    for (std::thread& thread : threads) thread.join();
  };
  try {
    for (std::size_t i = 0; i < count; ++i) {
      waitForTurn(i, 2 * i + 1);
      if (!consume(i, slots[i % ahead])) break;
      passTurn(i, 2 * (i + ahead));
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace kestrel
