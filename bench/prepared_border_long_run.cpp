// The long run of the prepared border's differential test: PreparedBorder::test
// beside borderTest on the adversarial borders and positions of the test
// suite, and the crossing searches between them, drawn afresh for every round
// until the given number of positions is compared. Stops at the first
// difference, with what it takes to repeat it.
//
//   prepared_border_long_run [positions [threads [seed]]]   (default 1e8, 6, 1)
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "operations/border_polygon.h"
#include "operations/prepared_border.h"
#include "operations/trim_crossing.h"
#include "support/border_cases.h"

namespace {

using namespace kestrel;
using test::BorderCase;

// Vertex counts by class; the rounds of one cycle give every class a share
// of the work that its cost allows.
struct SizeClass {
  // Both bounds are included in the draw of the vertex count.
  int fewest;
  int most;
  std::size_t positionsEach;
  int roundsPerCycle;
};
// One cycle is 33 rounds and 604,000 positions, 300,000 of them from the smallest class. The last
// class has equal bounds, so it gives 32767 vertices every time.
constexpr std::array<SizeClass, 6> kClasses = {{
    {1, 20, 100000, 3},
    {21, 200, 50000, 4},
    {201, 2000, 10000, 8},
    {2001, 8000, 2000, 10},
    {8001, 32766, 500, 6},
    {32767, 32767, 500, 2},
}};

// Each thread fills one of these without locking, and main adds them up after the threads are
// joined.
struct Totals {
  std::array<long long, kClasses.size()> positions{};
  std::array<long long, 4> results{};  // -1, 0, 1, 2
  long long crossings = 0;
};

// Keeps the reports whole when two threads find a difference at about the same time.
std::mutex outputLock;

// One round: a fresh border of the class, its positions, the crossing searches.
bool runRound(std::uint64_t seed, std::size_t sizeClass, Totals& totals) {
  // Every draw of the round comes from this generator, so the seed and the class repeat it.
  // Adding, dropping or reordering a draw changes what a reported seed stands for.
  std::mt19937_64 random(seed);
  const SizeClass& c = kClasses[sizeClass];
  int vertices = c.fewest + int(random() % std::uint64_t(c.most - c.fewest + 1));
  BorderCase border = test::randomCase(random, test::BorderShape(random() % test::kBorderShapes), vertices);
  BorderPolygon polygon = test::makeBorder(border);
  PreparedBorder prepared(polygon);
  Position lastInside{}, lastOutside{};
  bool haveInside = false, haveOutside = false;
  for (Position p : test::adversarialPositions(polygon, random, c.positionsEach)) {
    // borderTest sets the expected answer, and the prepared border has to give the same number,
    // not just the same side.
    int expected = borderTest(polygon.vertexCount, polygon.borderX, polygon.borderY, p.x, p.y);
    int got = prepared.test(p.x, p.y);
    if (got != expected) {
      std::lock_guard<std::mutex> lock(outputLock);
      // %a prints the coordinates in hexadecimal, which keeps every bit, so the position can be
      // entered again exactly.
      std::printf("DIFFERENCE: %s, round seed %llu: at (%a, %a) borderTest %d, prepared %d\n",
                  test::describe(border).c_str(), (unsigned long long)seed, p.x, p.y, expected, got);
      return false;
    }
    // Results run from -1 to 2, so adding 1 gives the index 0 to 3.
    ++totals.results[std::size_t(expected + 1)];
    if (expected == kInsideBorder) lastInside = p, haveInside = true;
    if (expected == kOutsideBorder) lastOutside = p, haveOutside = true;
    // A search needs one end on each side, so it waits until both have been seen, then happens for
    // about one position in eight.
    if (haveInside && haveOutside && random() % 8 == 0) {
      bool entering = random() % 2 == 0;
      // The search goes from a to b: entering starts at the outside position, leaving starts at
      // the inside one.
      Position a = entering ? lastOutside : lastInside, b = entering ? lastInside : lastOutside;
      if (!(findCrossing(prepared, a, b, entering) == findCrossing(polygon, a, b, entering))) {
        std::lock_guard<std::mutex> lock(outputLock);
        std::printf("DIFFERENT CROSSING: %s, round seed %llu: from (%a, %a) to (%a, %a)\n",
                    test::describe(border).c_str(), (unsigned long long)seed, a.x, a.y, b.x, b.y);
        return false;
      }
      ++totals.crossings;
    }
  }
  totals.positions[sizeClass] += (long long)c.positionsEach;
  return true;
}

// Walks the shares of one cycle. Round 40 is place 7 of 33; taking off 3 and then 4 leaves 0,
// which falls in class 2, 201 to 2000 vertices.
std::size_t classOfRound(long long round) {
  int cycle = 0;
  for (const SizeClass& c : kClasses) cycle += c.roundsPerCycle;
  int at = int(round % cycle);
  for (std::size_t k = 0; k < kClasses.size(); ++k) {
    if (at < kClasses[k].roundsPerCycle) return k;
    at -= kClasses[k].roundsPerCycle;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  long long target = argc > 1 ? std::atoll(argv[1]) : 100000000LL;
  int threads = argc > 2 ? std::atoi(argv[2]) : 6;
  std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
  std::atomic<long long> nextRound{0}, compared{0};
  std::atomic<bool> failed{false};
  // Sized before the threads start and never resized, so each thread can write its own element
  // through a stable reference.
  std::vector<Totals> totals(static_cast<std::size_t>(threads));
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    // t is captured by value because the loop goes on changing it; the rest is shared by reference
    // and outlives the threads, which are joined below.
    workers.emplace_back([&, t] {
      // Checked only between rounds: rounds under way are finished, so the total can pass the
      // target, and a failure stops the other threads at their next check.
      while (!failed && compared < target) {
        long long round = nextRound++;
        std::size_t sizeClass = classOfRound(round);
        // Seed and class depend on the round number alone, not on the thread that takes it. Seed 1
        // and round 5 give 1000008.
        if (!runRound(seed * 1000003ULL + std::uint64_t(round), sizeClass, totals[std::size_t(t)])) failed = true;
        // Counts a failed round as well, whereas Totals leaves it out; this counter only decides
        // when to stop.
        compared += (long long)kClasses[sizeClass].positionsEach;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  Totals sum;
  for (const Totals& t : totals) {
    for (std::size_t k = 0; k < kClasses.size(); ++k) sum.positions[k] += t.positions[k];
    for (std::size_t r = 0; r < 4; ++r) sum.results[r] += t.results[r];
    sum.crossings += t.crossings;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long long all = 0;
  for (std::size_t k = 0; k < kClasses.size(); ++k) {
    std::printf("%5d to %5d vertices: %lld positions\n", kClasses[k].fewest, kClasses[k].most, sum.positions[k]);
    all += sum.positions[k];
  }
  std::printf("%lld positions in %lld rounds, %.0f s: results -1 %lld, 0 %lld, 1 %lld, 2 %lld; "
              "%lld crossing searches\n",
              all, (long long)nextRound, seconds, sum.results[0], sum.results[1], sum.results[2], sum.results[3],
              sum.crossings);
  std::printf(failed ? "DIFFERENCES FOUND\n" : "no difference\n");
  return failed ? 1 : 0;
}
