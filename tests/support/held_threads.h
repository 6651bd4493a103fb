// Tests of stopping: threads of the threaded runs held up at their wait
// points (database/wait_points.h), and a watch that fails a test whose run
// does not end instead of letting it hang.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "database/wait_points.h"

namespace kestrel::test {

#if KESTREL_WAIT_POINTS

// While it lives, every thread that reaches `point` for a result that
// `chosen` picks is held there for `hold`, then does `then` (raise, set the
// interrupt flag, ...) where one is given. Only builds with wait points have it.
class HeldThreads {
 public:
  HeldThreads(WaitPoint point, std::function<bool(std::size_t)> chosen, std::chrono::milliseconds hold,
              std::function<void()> then = {});
  ~HeldThreads();
  HeldThreads(const HeldThreads&) = delete;
  HeldThreads& operator=(const HeldThreads&) = delete;
};

#endif

// The wait points, with their names for test messages.
inline constexpr WaitPoint kEveryWaitPoint[] = {WaitPoint::kTaken, WaitPoint::kProducing, WaitPoint::kMade,
                                                WaitPoint::kInOrder, WaitPoint::kConsumerWaits};
std::string nameOf(WaitPoint point);

// Runs the action; should it not have ended within `limit` (a hang, not a
// slow run: the limit is far beyond any run's time), reports `what` and
// ends the test process as failed.
void endsWithin(std::chrono::seconds limit, const std::string& what, const std::function<void()>& action);

}  // namespace kestrel::test
