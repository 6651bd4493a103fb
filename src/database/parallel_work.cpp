/*
 * Settles how many threads a long run may take, and rethrows the lowest-numbered failure its parts
 * left behind.
 */
#include "database/parallel_work.h"

#include <sched.h>

namespace kestrel {

int usableProcessors() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
    if (int count = CPU_COUNT(&mask); count > 0) return count;
  }
  // hardware_concurrency may report 0 when it cannot tell, hence the floor of 1.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int threadsAtMost(int most) { return std::max(1, std::min(usableProcessors(), most)); }

int partsFor(std::uint64_t items, std::uint64_t itemsPerPart, int most) {
  auto bound = static_cast<std::uint64_t>(threadsAtMost(most));
  // The division rounds down: 11 items at 4 per part want 2 parts, and 3 items want 0, which the
  // clamp raises to 1.
  std::uint64_t wanted = items / std::max<std::uint64_t>(itemsPerPart, 1);
  return static_cast<int>(std::clamp<std::uint64_t>(wanted, 1, bound));
}

namespace detail {

void raiseFirst(const std::vector<std::exception_ptr>& failures) {
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace detail

#if KESTREL_WAIT_POINTS
std::atomic<WaitPointHook> waitPointHook{nullptr};
#endif

}  // namespace kestrel
