// Whole runs of the program on arbitrary input, shared by the fuzz targets
// and by the tests that replay their corpus and findings. Each run works in
// the current directory and ends however the program ends: after choice 8,
// with the fatal-error report, or when the keys run out. What must never
// happen is a crash, a sanitizer report, a hang, or a change to a file the
// run only reads; the last is what RunOutcome reports.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kestrel::fuzz {

struct RunOutcome {
  std::vector<int> statuses;    // exit status of each program run
  std::vector<std::string> changedInputs;  // input files whose bytes changed
};

// The input is split into the bytes of IN.NDX, IN.LSF and IN.NOD (see
// data_base_split.h), the node file left out and the writes limited in size
// as runConditionsOf says. Every operation that reads a data base then runs
// on it: select -1, export -1, trim on a fixed border, fragment, rotate by 30
// degrees. A node file left out must not appear.
RunOutcome runOnDataBase(std::span<const std::uint8_t> input);

// The input is an ASCII interchange file, imported into a new data base, the
// writes limited in size as runConditionsOf says.
RunOutcome runImport(std::span<const std::uint8_t> input);

// The input is what the keyboard types, on a menu run with a small fixture
// data base (with no node file), a border and an ASCII file at hand, the
// writes limited in size as runConditionsOf says. A '/' is typed as '_' so
// that every name the keys spell stays inside the current directory.
RunOutcome runKeyboard(std::span<const std::uint8_t> input);

}  // namespace kestrel::fuzz
