// Large data bases for the benchmarks, written straight in the file layouts,
// and the pieces every benchmark shares: a scratch directory, a plain file
// copy to time beside an operation, and a run of the real menu on a file of
// answers through the script console.
#pragma once

#include <functional>
#include <string>

#include "database/data_base.h"

namespace kestrel::bench {

// Writes base.NDX and base.LSF: `entries` entries of `positionsEach`
// positions, with codes from `codeOf(k)` and positions from `positionOf(k, j)`.
void writeLargeDataBase(const std::string& base, long entries, int positionsEach,
                        const std::function<float(long)>& codeOf,
                        const std::function<Position(long, int)>& positionOf);

// A directory under /tmp for one benchmark run, made the current directory.
std::string enterScratchDirectory(const std::string& name);

// Copies a file with read/write in 64 KiB blocks, the yardstick of the ratios.
void plainCopy(const std::string& from, const std::string& to);

// Runs the menu in-process with these answers on a script console whose
// transcript goes to /dev/null; the answers must end with choice 8.
void runMenuWithAnswers(const std::string& answers);

}  // namespace kestrel::bench
