// What tells a long run to stop: a flag that a signal handler, or whoever
// runs the work, sets. The work looks at it where it may stop (before a
// block of a file is loaded, before each run of entries) and ends there with
// the interruption, on the ordinary path of an error.
#pragma once

#include <atomic>

#include "errors/run_error.h"

namespace kestrel {

class StopToken {
 public:
  StopToken() = default;  // never stops
  explicit StopToken(const std::atomic<int>& flag) : flag_(&flag) {}

  bool requested() const { return flag_ && flag_->load(std::memory_order_relaxed) != 0; }
  // Raises the interruption when a stop has been asked for.
  void check(CallSite where = CallSite::current()) const {
    if (requested()) raiseError(kInterrupted, where);
  }

 private:
  const std::atomic<int>* flag_ = nullptr;
};

}  // namespace kestrel
