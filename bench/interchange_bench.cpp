// The ASCII export (answer -1) of the data base of the select benchmark,
// 1,000,000 entries of 8 positions, and the import of that file back into a
// new data base with its node file, each through the script console and
// each timed beside a plain copy of the text file it reads or writes.
//
// The import reads entry numbers as 16-bit integers (and the export writes
// entry 1000000 with the "%" mark), so the file imported is the exported one
// with its entry numbers counted 1 to 30000 over and over; the import does
// not use them, and every other byte is the export's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/bench_data.h"

namespace {

using namespace kestrel;

constexpr long kEntries = 1000000;
constexpr int kPositions = 8;
constexpr char kAsciiFile[] = "big.txt";
constexpr char kImportFile[] = "back.txt";

void exportAll() { bench::runMenuWithAnswers(std::string("2\nBIG\n") + kAsciiFile + "\n-1\n8\n"); }

void importAll() {
  for (const char* extension : {".NDX", ".LSF", ".NOD"}) std::filesystem::remove(std::string("BACK") + extension);
  bench::runMenuWithAnswers(std::string("5\n") + kImportFile + "\nBACK\n8\n");
}

void copyAsciiFile() { bench::plainCopy(kAsciiFile, "copy.txt"); }
void copyImportFile() { bench::plainCopy(kImportFile, "copy.txt"); }

// The exported file with the entry number of every entry line (any line after
// the corners that does not begin with the 15 blanks of a position line)
// replaced by a number from 1 to 30000 in the same 6 columns.
void writeImportFile() {
  std::ifstream in(kAsciiFile, std::ios::binary);
  std::ofstream out(kImportFile, std::ios::binary);
  std::string line;
  long lineNumber = 0;
  long entry = 0;
  while (std::getline(in, line)) {
    if (++lineNumber > 5 && line.compare(0, 15, std::string(15, ' ')) != 0) {
      std::size_t rest = line.find(' ', line.find_first_not_of(' '));
      std::string number = std::to_string(entry++ % 30000 + 1);
      line = std::string(6 - number.size(), ' ') + number + line.substr(rest);
    }
    out << line << '\n';
  }
}

// The data base of the select benchmark: codes 0 to 699, so the import
// builds a node file from its line and polygon entries, and coordinates of at
// most two decimals within the fields of the file, so it reads back exactly.
void prepare() {
  static bool ready = false;
  if (ready) return;
  bench::enterScratchDirectory("interchange");
  bench::writeLargeDataBase(
      "BIG", kEntries, kPositions, [](long k) { return float(k % 700); },
      [](long k, int j) { return Position{float((k + j) % 128) + 0.25f, float(j) - 0.5f * float(k % 3)}; });
  exportAll();
  writeImportFile();
  ready = true;
}

void BM_PlainCopyOfTheAsciiFile(benchmark::State& state) {
  prepare();
  for (auto _ : state) copyAsciiFile();
  state.SetBytesProcessed(state.iterations() * std::int64_t(std::filesystem::file_size(kAsciiFile)));
}

void BM_ExportAll(benchmark::State& state) {
  prepare();
  for (auto _ : state) exportAll();
  state.SetBytesProcessed(state.iterations() * std::int64_t(std::filesystem::file_size(kAsciiFile)));
}

void BM_PlainCopyOfTheImportFile(benchmark::State& state) {
  prepare();
  for (auto _ : state) copyImportFile();
  state.SetBytesProcessed(state.iterations() * std::int64_t(std::filesystem::file_size(kImportFile)));
}

void BM_ImportAll(benchmark::State& state) {
  prepare();
  for (auto _ : state) importAll();
  state.SetBytesProcessed(state.iterations() * std::int64_t(std::filesystem::file_size(kImportFile)));
}

BENCHMARK(BM_PlainCopyOfTheAsciiFile)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ExportAll)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_PlainCopyOfTheImportFile)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ImportAll)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

double seconds(void (*work)()) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Median of 3 rounds, each timing the operation right beside a copy, so
// that both see the same machine.
double medianRatio(void (*operation)(), void (*copy)()) {
  std::vector<double> ratios;
  for (int round = 0; round < 3; ++round) ratios.push_back(seconds(operation) / seconds(copy));
  std::sort(ratios.begin(), ratios.end());
  return ratios[1];
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  prepare();
  std::printf("ASCII file: %ju bytes\n", std::uintmax_t(std::filesystem::file_size(kAsciiFile)));
  double exportRatio = medianRatio(exportAll, copyAsciiFile);
  double importRatio = medianRatio(importAll, copyImportFile);
  std::printf("export / copy, median of 3 alternating rounds: %.2f\n", exportRatio);
  std::printf("import / copy, median of 3 alternating rounds: %.2f\n", importRatio);
  benchmark::Shutdown();
}
