// Work split over a few threads for the loops that run over every entry or
// position of a large data base. Each part works on its own share and writes
// only its own results; the caller puts them together in order, so the
// outcome is the one a single thread gives. The parts raise nothing.
#pragma once

#include <algorithm>
#include <cstdint>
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

}  // namespace kestrel
