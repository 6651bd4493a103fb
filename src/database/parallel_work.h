// Work split over a few threads for the loops that run over every entry or
// position of a large data base. Each part works on its own share and writes
// only its own results; the caller puts them together in order, so the
// outcome is the one a single thread gives. The parts raise nothing.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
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
template <class Result, class Produce, class Consume>
void runInOrder(std::size_t count, int workers, std::size_t ahead, const Produce& produce, const Consume& consume) {
  std::mutex lock;
  std::condition_variable madeOne;  // a result is ready
  std::condition_variable tookOne;  // there is room for one more
  std::vector<Result> slots(ahead);
  std::vector<bool> ready(ahead, false);
  std::size_t nextToMake = 0;
  std::size_t nextToTake = 0;
  bool stop = false;
  auto work = [&] {
    for (;;) {
      std::size_t i;
      {
        std::unique_lock<std::mutex> guard(lock);
        tookOne.wait(guard, [&] { return stop || nextToMake >= count || nextToMake < nextToTake + ahead; });
        if (stop || nextToMake >= count) return;
        i = nextToMake++;
      }
      // Slot i % ahead is this worker's alone until it is marked ready.
      produce(i, slots[i % ahead]);
      {
        std::lock_guard<std::mutex> guard(lock);
        ready[i % ahead] = true;
      }
      madeOne.notify_one();
    }
  };
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) threads.emplace_back(work);
  auto finish = [&] {
    {
      std::lock_guard<std::mutex> guard(lock);
      stop = true;
    }
    tookOne.notify_all();
    for (std::thread& thread : threads) thread.join();
  };
  try {
    for (std::size_t i = 0; i < count; ++i) {
      {
        std::unique_lock<std::mutex> guard(lock);
        madeOne.wait(guard, [&] { return bool(ready[i % ahead]); });
      }
      bool goOn = consume(i, slots[i % ahead]);
      {
        std::lock_guard<std::mutex> guard(lock);
        ready[i % ahead] = false;
        nextToTake = i + 1;  // frees the slot for result i + ahead
      }
      tookOne.notify_one();
      if (!goOn) break;
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace kestrel
