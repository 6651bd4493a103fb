// Work spread over a few threads for the loops that run over every entry or
// position of a large data base: parts that each work on their own share
// (runInParallel), or results made on workers and taken in order by the
// calling thread (runInOrder). Either way the outcome is the one a single
// thread gives, and whatever a part or a step raises is raised again on the
// calling thread once the other threads have stopped.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "database/wait_points.h"

namespace kestrel {

// ---- How many threads ----

// The processors this process may run on: those of its affinity mask, as
// taskset, cpusets and containers set it; the machine's where the mask
// cannot be read. At least 1.
int usableProcessors();

// A long run takes at most this many threads: beyond it the copies of these
// runs are bound by memory and by the kernel's locks on the files, not by
// processors, and each thread's buffers cost memory of their own.
inline constexpr int kMostParts = 8;

// The threads a long run may take, work of its own bound apart: the usable
// processors, at most `most`.
int threadsAtMost(int most = kMostParts);

// How many parts `items` are worth splitting into: one for every
// `itemsPerPart` items (a part's start costs about what that many items
// do), at least 1, at most the usable processors and at most `most` (the
// work's own bound, where it has one below kMostParts).
int partsFor(std::uint64_t items, std::uint64_t itemsPerPart, int most = kMostParts);

// ---- Parts side by side ----

namespace detail {

// Starts body(part) for each part of `parts` on a thread of its own; a part
// whose thread cannot be started is left in `notStarted`, for the caller to
// run. The threads are joined when the returned vector goes, which must be
// before `body` goes.
template <class Body>
std::vector<std::jthread> startThreads(const std::vector<int>& parts, const Body& body, std::vector<int>& notStarted) {
  std::vector<std::jthread> threads;
  threads.reserve(parts.size());
  for (int part : parts) {
    try {
      threads.emplace_back([&body, part] { body(part); });
    } catch (const std::system_error&) {
      notStarted.push_back(part);  // no thread to be had: the caller does it
    }
  }
  return threads;
}

// Runs work(part) and keeps what it raises in failures[part].
template <class Work>
void runGuarded(const Work& work, int part, std::vector<std::exception_ptr>& failures) noexcept {
  try {
    work(part);
  } catch (...) {
    failures[static_cast<std::size_t>(part)] = std::current_exception();
  }
}

void raiseFirst(const std::vector<std::exception_ptr>& failures);

}  // namespace detail

// Calls work(part) for part = 0 to parts - 1, part 0 on the calling thread,
// and returns when all are done. When parts raise, what the lowest of them
// raised is raised here once every part has ended.
template <class Work>
void runInParallel(int parts, const Work& work) {
  if (parts < 1) return;
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(parts));
  std::vector<int> others, notStarted;
  for (int part = 1; part < parts; ++part) others.push_back(part);
  {
    auto guarded = [&](int part) { detail::runGuarded(work, part, failures); };
    std::vector<std::jthread> threads = detail::startThreads(others, guarded, notStarted);
    guarded(0);
    for (int part : notStarted) guarded(part);
  }
  detail::raiseFirst(failures);
}

// runInParallel with every part on a thread of its own while the calling
// thread calls watch() every `period` (to show progress, say) until they
// are done. What watch raises is raised once the parts have ended.
template <class Work, class Watch>
void runInParallelWatched(int parts, const Work& work, const Watch& watch, std::chrono::milliseconds period) {
  if (parts < 1) return;
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(parts));
  std::vector<int> all, notStarted;
  for (int part = 0; part < parts; ++part) all.push_back(part);
  std::mutex lock;
  std::condition_variable ended;
  int running = parts;
  std::exception_ptr watchFailure;
  {
    auto guarded = [&](int part) {
      detail::runGuarded(work, part, failures);
      std::lock_guard<std::mutex> guard(lock);
      if (--running == 0) ended.notify_all();
    };
    std::vector<std::jthread> threads = detail::startThreads(all, guarded, notStarted);
    for (int part : notStarted) guarded(part);
    std::unique_lock<std::mutex> guard(lock);
    while (running != 0) {
      guard.unlock();
      try {
        if (!watchFailure) watch();
      } catch (...) {
        watchFailure = std::current_exception();
      }
      guard.lock();
      ended.wait_for(guard, period, [&] { return running == 0; });
    }
  }
  detail::raiseFirst(failures);
  if (watchFailure) std::rethrow_exception(watchFailure);
}

// The share [begin, end) of part `part` of `parts` of the items 0 to count - 1.
struct Share {
  std::uint64_t begin;
  std::uint64_t end;
};
inline Share shareOf(std::uint64_t count, int parts, int part) {
  return {count * std::uint64_t(part) / std::uint64_t(parts), count * std::uint64_t(part + 1) / std::uint64_t(parts)};
}

// ---- Results in order ----

// The steps of runInOrder besides making and taking the results, each
// optional.
template <class Result>
struct InOrderSteps {
  // Called on a worker for result i once it is made, after the call for
  // result i - 1 and before result i is taken: work that must see the
  // results one after the other, such as putting together what each of
  // them counted, without holding up the calling thread.
  std::function<void(std::size_t, Result&)> inOrder;
  // Called once, on a worker, when no result is being made and none will be
  // (every one made, or the run stopped), and every inOrder call is done:
  // work that needs all the results can begin there while the calling
  // thread takes the last of them.
  std::function<void()> afterProducing;
};

// Makes results 0 to count - 1 with produce(i, result) on `workers`
// threads, at most `ahead` of them held at once, and hands them to
// consume(i, result) on the calling thread in order of i. The result objects
// are used again, so that produce fills one that may still hold the memory of
// an earlier result: large results cost no fresh memory each time.
//
// The run stops where consume returns false or raises: nothing further is
// handed over, and the workers finish the result they are making and stop.
// What produce or inOrder raises for result i is raised where result i
// would have been handed over, so the run ends at the same place whatever
// the timing of the threads; what afterProducing raises is raised once the
// last result has been taken. In every case the workers have stopped when
// runInOrder returns or raises.
template <class Result, class Produce, class Consume>
void runInOrder(std::size_t count, int workers, std::size_t ahead, const Produce& produce, const Consume& consume,
                const InOrderSteps<Result>& steps = {});

}  // namespace kestrel

#include "database/parallel_work_in_order.h"
