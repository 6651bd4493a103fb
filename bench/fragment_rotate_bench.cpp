// Fragment (menu choice 6) and rotate (menu choice 4) on a network of 500,000
// lines of 10 positions whose node file holds 30,000 nodes, through the
// script console, beside a plain copy of the data base's files.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "database/node_file.h"
#include "files/random_file.h"
#include "support/bench_data.h"

namespace {

using namespace kestrel;

constexpr long kEntries = 500000;
constexpr int kPositions = 10;
constexpr long kNodes = 30000;
constexpr int kGridWidth = 200;

// The nodes lie on a grid of 10 units; no other position of the network does.
Position node(long i) { return {float(i % kGridWidth) * 10.0f, float(i / kGridWidth) * 10.0f}; }

// Every line starts and ends on a node, so fragmenting adds no new ends and the
// output's node file stays within what a node file can count. One line in four
// passes a node halfway and is cut there.
Position networkPosition(long k, int j) {
  if (j == 1) return node(k % kNodes);
  if (j == kPositions) return node((k * 7 + 3) % kNodes);
  if (j == 5 && k % 4 == 0) return node((k * 13) % kNodes);
  return {float(k % 1000) + 0.3f + 0.25f * float(j), float(k / 1000) + 0.7f};
}

void prepare() {
  static bool ready = false;
  if (ready) return;
  bench::enterScratchDirectory("fragment-rotate");
  bench::writeLargeDataBase("BIG", kEntries, kPositions, [](long k) { return float(1 + k % 99); }, networkPosition);
  std::vector<NodeRecord> nodes;
  for (long i = 0; i < kNodes; ++i) nodes.push_back({node(i).x, node(i).y, 1});
  SharedBlockFiles shared;
  RandomFile nodeFile = openNodeFile(shared, "BIG");
  writeNodeFile(nodeFile, static_cast<std::int16_t>(nodes.size()), nodes);
  nodeFile.close();
  // The outputs exist from the start, so every run answers the same questions.
  for (const char* base : {"FRAG", "TURN"}) bench::plainCopy("BIG.NDX", std::string(base) + ".NDX");
  ready = true;
}

void copyFiles() {
  bench::plainCopy("BIG.NDX", "COPY.NDX");
  bench::plainCopy("BIG.LSF", "COPY.LSF");
  bench::plainCopy("BIG.NOD", "COPY.NOD");
}

void fragment() { bench::runMenuWithAnswers("6\nBIG\nFRAG\nY\n8\n"); }
void rotate() { bench::runMenuWithAnswers("4\nBIG\nTURN\nY\n33.3\n8\n"); }

void BM_PlainCopy(benchmark::State& state) {
  prepare();
  for (auto _ : state) copyFiles();
}

void BM_Fragment(benchmark::State& state) {
  prepare();
  for (auto _ : state) fragment();
  state.counters["positions/s"] =
      benchmark::Counter(double(kEntries) * kPositions, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Rotate(benchmark::State& state) {
  prepare();
  for (auto _ : state) rotate();
  state.counters["positions/s"] =
      benchmark::Counter(double(kEntries) * kPositions, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Fragment)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Rotate)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

double seconds(void (*work)()) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The ratios, from rounds that alternate operation and copy so that both see
  // the same machine.
  prepare();
  std::vector<double> fragmentRatios, rotateRatios;
  for (int round = 0; round < 3; ++round) {
    fragmentRatios.push_back(seconds(fragment) / seconds(copyFiles));
    rotateRatios.push_back(seconds(rotate) / seconds(copyFiles));
  }
  std::printf("fragment / copy, median of 3 alternating rounds: %.2f\n", median(fragmentRatios));
  std::printf("rotate / copy, median of 3 alternating rounds: %.2f\n", median(rotateRatios));
  benchmark::Shutdown();
}
