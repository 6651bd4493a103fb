/*
 * Holds threads of a run at a chosen wait point through one process-wide hook, and ends the test
 * process when an action hangs. The constructor fills the shared Hold before it publishes the
 * hook, and the destructor withdraws the hook before it deletes the Hold. A thread inside the hook
 * still reads the Hold, so the run's threads must have ended by then. The time limit works apart
 * from this, with a second thread watching while the action runs on the caller's.
 */
#include "support/held_threads.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

namespace kestrel::test {

#if KESTREL_WAIT_POINTS

namespace {

// What the hook does; one HeldThreads at a time.
struct Hold {
  WaitPoint point;
  std::function<bool(std::size_t)> chosen;
  std::chrono::milliseconds hold;
  std::function<void()> then;
};
Hold* current = nullptr;

void holdHere(WaitPoint point, std::size_t i) {
  Hold& hold = *current;
  if (point != hold.point || !hold.chosen(i)) return;
  std::this_thread::sleep_for(hold.hold);
  if (hold.then) hold.then();
}

}  // namespace

HeldThreads::HeldThreads(WaitPoint point, std::function<bool(std::size_t)> chosen, std::chrono::milliseconds hold,
                         std::function<void()> then) {
  current = new Hold{point, std::move(chosen), hold, std::move(then)};
  waitPointHook.store(holdHere, std::memory_order_release);
}

HeldThreads::~HeldThreads() {
  waitPointHook.store(nullptr, std::memory_order_release);
  delete current;
  current = nullptr;
}

#endif

std::string nameOf(WaitPoint point) {
  switch (point) {
    case WaitPoint::kTaken: return "taken";
    case WaitPoint::kProducing: return "producing";
    case WaitPoint::kMade: return "made";
    case WaitPoint::kInOrder: return "in order";
    case WaitPoint::kConsumerWaits: return "consumer waits";
  }
  return "?";
}

void endsWithin(std::chrono::seconds limit, const std::string& what, const std::function<void()>& action) {
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  std::thread watch([&] {
    std::unique_lock<std::mutex> guard(lock);
    if (!ended.wait_for(guard, limit, [&] { return done; })) {
      std::fprintf(stderr, "%s: did not end within %lld s\n", what.c_str(), static_cast<long long>(limit.count()));
      // Skips destructors and exit handlers, which might wait for the hung threads.
      std::_Exit(1);
    }
  });
  auto finish = [&] {
    {
      std::lock_guard<std::mutex> guard(lock);
      done = true;
    }
    ended.notify_all();
    watch.join();
  };
  try {
    action();
  } catch (...) {
    // Joins the watch before the exception leaves: destroying a joinable std::thread would call
    // std::terminate.
    finish();
    throw;
  }
  finish();
}

}  // namespace kestrel::test
