// The ASCII export of a data base of 1,000,000 entries of 8 positions with
// -1, and the import of that file back into a data base, each timed beside a
// plain copy of the same text file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "support/bench_data.h"

namespace kestrel::bench {
namespace {

constexpr long kEntries = 1000000;
constexpr int kPositionsEach = 8;
constexpr char kAsciiFile[] = "big.txt";

// Coordinates of 3 decimals within 0 to 999.999, so the file reads back;
// codes of sets of positions, so the node builder of the import adds no node.
Position positionOf(long k, int j) {
  long spread = (k * 7919 + j * 104729) % 1000000;
  return {float(spread) / 1000.0f, float((spread * 31) % 1000000) / 1000.0f};
}

float codeOf(long k) { return float(300 + k % 100); }

void prepare() {
  static bool ready = false;
  if (ready) return;
  enterScratchDirectory("interchange");
  writeLargeDataBase("BIG", kEntries, kPositionsEach, codeOf, positionOf);
  runMenuWithAnswers(std::string("2\nBIG\n") + kAsciiFile + "\n-1\n8\n");
  ready = true;
}

void removeDataBase(const std::string& base) {
  for (const char* extension : {".NDX", ".LSF", ".NOD"}) std::filesystem::remove(base + extension);
}

void BM_ExportAll(benchmark::State& state) {
  prepare();
  for (auto _ : state) runMenuWithAnswers(std::string("2\nBIG\n") + kAsciiFile + "\n-1\n8\n");
  state.SetBytesProcessed(state.iterations() * std::int64_t(std::filesystem::file_size(kAsciiFile)));
}

void BM_PlainCopyOfTheAsciiFile(benchmark::State& state) {
  prepare();
  for (auto _ : state) plainCopy(kAsciiFile, "copy.txt");
  state.SetBytesProcessed(state.iterations() * std::int64_t(std::filesystem::file_size(kAsciiFile)));
}

void BM_ImportAll(benchmark::State& state) {
  prepare();
  for (auto _ : state) {
    state.PauseTiming();
    removeDataBase("BACK");
    state.ResumeTiming();
    runMenuWithAnswers(std::string("5\n") + kAsciiFile + "\nBACK\n8\n");
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(std::filesystem::file_size(kAsciiFile)));
}

// Copy, export, copy, import, copy: each operation stands beside a copy
// measured moments before or after it on the same loaded machine.
BENCHMARK(BM_PlainCopyOfTheAsciiFile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExportAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainCopyOfTheAsciiFile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainCopyOfTheAsciiFile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace kestrel::bench

BENCHMARK_MAIN();
