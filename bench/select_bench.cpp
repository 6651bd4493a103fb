// Select by code (answer -1) on a data base of 1,000,000 entries of 8
// positions, through the script console, beside a plain copy of its files.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "support/bench_data.h"

namespace {

using namespace kestrel;

constexpr long kEntries = 1000000;
constexpr int kPositions = 8;

void prepare() {
  static bool ready = false;
  if (ready) return;
  bench::enterScratchDirectory("select");
  bench::writeLargeDataBase(
      "BIG", kEntries, kPositions, [](long k) { return float(k % 700); },
      // Line ends repeat on a small grid, so the node file stays within its 32767 nodes.
      [](long k, int j) { return Position{float((k + j) % 128) + 0.25f, float(j) - 0.5f * float(k % 3)}; });
  ready = true;
}

void copyFiles() {
  bench::plainCopy("BIG.NDX", "COPY.NDX");
  bench::plainCopy("BIG.LSF", "COPY.LSF");
}

void selectAll() {
  std::remove("OUT.NDX");
  std::remove("OUT.LSF");
  bench::runMenuWithAnswers("1\nBIG\nOUT\n-1\n8\n");
}

void BM_PlainCopy(benchmark::State& state) {
  prepare();
  for (auto _ : state) copyFiles();
}

void BM_SelectAll(benchmark::State& state) {
  prepare();
  for (auto _ : state) selectAll();
  state.counters["entries/s"] = benchmark::Counter(double(kEntries), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

double seconds(void (*work)()) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The ratio, from rounds that alternate the two so that both see the same machine.
  std::vector<double> ratios;
  for (int round = 0; round < 3; ++round) ratios.push_back(seconds(selectAll) / seconds(copyFiles));
  std::sort(ratios.begin(), ratios.end());
  std::printf("select / copy, median of 3 alternating rounds: %.2f\n", ratios[1]);
  benchmark::Shutdown();
}
