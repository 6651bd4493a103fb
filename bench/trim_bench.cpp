// Trim on polygonal border (menu choice 3): 200,000 lines of 10 positions,
// short random walks over and around a wavy star of 1,000 vertices, through
// the script console. Beside it, the same border tests replayed on their own:
// every position of every line and the crossing searches where a line enters
// or leaves, which gives the share of the trim's time spent in the tests of
// its prepared border.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "operations/border_polygon.h"
#include "operations/prepared_border.h"
#include "operations/trim_crossing.h"
#include "support/bench_data.h"
#include "support/wavy_star.h"

namespace {

using namespace kestrel;

constexpr long kEntries = 200000;
constexpr int kPositions = 10;
constexpr int kVertices = 1000;
// Lines walk on a grid of 121 x 121 points 10 units apart, so their ends and
// the crossing points of the grid's edges with the border stay well within
// the 32767 nodes of a node file.
constexpr int kGridPoints = 121;
constexpr float kCell = 10;

std::uint32_t mix(std::uint64_t v) {
  v ^= v >> 33;
  v *= 0xff51afd7ed558ccdULL;
  v ^= v >> 33;
  v *= 0xc4ceb9fe1a85ec53ULL;
  return std::uint32_t(v ^ (v >> 33));
}

// Position j of line k: a walk of one grid step at a time from a point chosen by k.
Position walk(long k, int j) {
  std::uint32_t start = mix(std::uint64_t(k));
  int gx = int(start % kGridPoints), gy = int((start / kGridPoints) % kGridPoints);
  for (int step = 2; step <= j; ++step) {
    std::uint32_t turn = mix(std::uint64_t(k) * 16 + std::uint64_t(step)) % 4;
    int nx = gx + (turn == 0) - (turn == 1), ny = gy + (turn == 2) - (turn == 3);
    if (nx >= 0 && nx < kGridPoints && ny >= 0 && ny < kGridPoints) gx = nx, gy = ny;
  }
  return {float(gx) * kCell, float(gy) * kCell};
}

void prepare() {
  static bool ready = false;
  if (ready) return;
  bench::enterScratchDirectory("trim");
  bench::writeLargeDataBase("BIG", kEntries, kPositions, [](long k) { return float(1 + k % 99); }, walk);
  BorderPolygon border = bench::wavyStar(kVertices);
  bench::writeLargeDataBase("STAR", 1, kVertices, [](long) { return 400.0f; },
                            [&](long, int j) { return Position{border.borderX[j - 1], border.borderY[j - 1]}; });
  ready = true;
}

void trim() {
  std::remove("OUT.NDX");
  bench::runMenuWithAnswers("3\nBIG\nOUT\nSTAR\n8\n");
}

// The border tests of the trim, in its order: each position of a line, and a
// crossing search (a border test per halving) where the line enters or leaves.
std::vector<Position> lines;
long replayBorderTests() {
  static const BorderPolygon polygon = bench::wavyStar(kVertices);
  static const PreparedBorder border(polygon);
  long inside = 0;
  for (long k = 0; k < kEntries; ++k) {
    const Position* line = &lines[std::size_t(k) * kPositions];
    int prev = border.test(line[0].x, line[0].y);
    for (int j = 1; j < kPositions; ++j) {
      int cur = border.test(line[j].x, line[j].y);
      if ((prev >= 0) != (cur >= 0)) {
        Position c = findCrossing(border, line[j - 1], line[j], cur >= 0);
        inside += c.x > 0;
      }
      inside += cur >= 0;
      prev = cur;
    }
  }
  return inside;
}

void prepareLines() {
  if (!lines.empty()) return;
  for (long k = 1; k <= kEntries; ++k) {
    for (int j = 1; j <= kPositions; ++j) lines.push_back(walk(k, j));
  }
}

void BM_Trim(benchmark::State& state) {
  prepare();
  for (auto _ : state) trim();
  state.counters["positions/s"] =
      benchmark::Counter(double(kEntries) * kPositions, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BorderTestsAlone(benchmark::State& state) {
  prepareLines();
  for (auto _ : state) benchmark::DoNotOptimize(replayBorderTests());
  state.counters["positions/s"] =
      benchmark::Counter(double(kEntries) * kPositions, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_Trim)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
BENCHMARK(BM_BorderTestsAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

template <class Work>
double seconds(Work work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::int16_t outputNodeCount() {
  unsigned char bytes[2] = {0, 0};
  if (std::FILE* file = std::fopen("OUT.NOD", "rb")) {
    if (std::fread(bytes, 1, 2, file) != 2) bytes[0] = bytes[1] = 0;
    std::fclose(file);
  }
  return std::int16_t(bytes[0] | (bytes[1] << 8));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The share, from one round of each, one right after the other.
  prepare();
  prepareLines();
  double whole = seconds(trim);
  double tests = seconds([] { benchmark::DoNotOptimize(replayBorderTests()); });
  std::printf("trim %.2f s (%.0f positions/s); border tests alone %.2f s: %.1f%% of the trim\n", whole,
              double(kEntries) * kPositions / whole, tests, 100 * tests / whole);
  std::printf("output node file: %d nodes\n", outputNodeCount());
  benchmark::Shutdown();
}
