// The places where a thread of runInOrder can be held up, for the tests that
// stop a run while its threads are held at each of them. A build with
// KESTREL_WAIT_POINTS (the test builds) calls the hook a test sets there;
// every other build compiles the calls out.
#pragma once

#include <cstddef>

#if KESTREL_WAIT_POINTS
#include <atomic>
#endif

namespace kestrel {

enum class WaitPoint {
  kTaken,          // a worker has taken result i and is about to wait for its slot
  kProducing,      // a worker is about to make result i (what it raises counts as produce's)
  kMade,           // a worker has made result i and is about to hand it on
  kInOrder,        // a worker is about to run the in-order step of result i (raising as it would)
  kConsumerWaits,  // the calling thread is about to wait for result i (raising as consume would)
};

#if KESTREL_WAIT_POINTS

// Called at each wait point with the result it concerns; none by default.
// Tests set it before a run and clear it after: a process-wide setting that
// only test builds have.
using WaitPointHook = void (*)(WaitPoint point, std::size_t i);
extern std::atomic<WaitPointHook> waitPointHook;

inline void reachWaitPoint(WaitPoint point, std::size_t i) {
  if (WaitPointHook hook = waitPointHook.load(std::memory_order_acquire)) hook(point, i);
}

#else

inline void reachWaitPoint(WaitPoint, std::size_t) {}

#endif

}  // namespace kestrel
