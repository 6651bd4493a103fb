#include "fuzz_runs.h"

#include <cstdlib>
#include <filesystem>
#include <map>

#include "console/console.h"
#include "data_base_split.h"
#include "shell/program.h"
#include "support/data_base_files.h"
#include "support/size_limit.h"
#include "support/temp_dir.h"
#include "support/virtual_console.h"

namespace kestrel::fuzz {

namespace {

using test::readBytes;
using test::writeBytes;
using Bytes = std::vector<unsigned char>;

// A whole run on keys typed ahead, its writes failing past `sizeLimit` bytes
// of a file (0: no limit). Nothing is kept of the screen: a run that prints a
// progress text for millions of entries costs no memory here.
int runMenu(std::string_view keys, std::uint64_t sizeLimit = 0) {
  test::TypedKeysConsole keyboard;
  keyboard.type(keys);
  setConsole(&keyboard);
  int status = 0;
  test::withSizeLimit(sizeLimit, [&] { status = runProgram(); });
  setConsole(nullptr);
  return status;
}

// The files a run reads, with the bytes they must still hold afterwards, and
// those it reads as missing, which must still be missing.
class ReadOnlyFiles {
 public:
  void write(const std::string& name, Bytes bytes) {
    writeBytes(name, bytes);
    files_[name] = std::move(bytes);
  }
  void keep(const std::string& name) { files_[name] = readBytes(name); }
  void leaveOut(const std::string& name) {
    std::filesystem::remove(name);
    missing_.push_back(name);
  }
  void check(RunOutcome& outcome) const {
    for (const auto& [name, bytes] : files_) {
      if (readBytes(name) != bytes) outcome.changedInputs.push_back(name);
    }
    for (const std::string& name : missing_) {
      if (std::filesystem::exists(name)) outcome.changedInputs.push_back(name);
    }
  }

 private:
  std::map<std::string, Bytes> files_;
  std::vector<std::string> missing_;
};

void removeOutputs() {
  for (const char* name : {"OUT.NDX", "OUT.LSF", "OUT.NOD", "OUT.TXT"}) std::filesystem::remove(name);
}



// A wavy border around the middle of the usual test coordinates.
void writeBorder() {
  test::TestDataBase border;
  border.title = "BORDER";
  border.entries.push_back({400, {{0, 0}, {50, 10}, {100, 0}, {90, 50}, {100, 100}, {50, 90}, {0, 100}, {10, 50}}});
  test::writeDataBase("BORDER", border);
}

void writeFixtureDataBase() {
  test::TestDataBase db;
  db.title = "FIXTURE";
  db.corners = {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}};
  db.entries = {
      {10, {{-10, 20}, {30, 20}, {60, 20}}},
      {10, {{60, 20}, {60, 80}, {120, 80}}},
      {150, {{40, 40}}},
      {350, {{20, 30}, {70, 30}, {130, 30}}},
      {450, {{20, 20}, {80, 20}, {80, 80}, {20, 20}}},
      {550, {{45, 55}, {46, 55}}, 3, 1},
  };
  test::writeDataBase("IN", db);
}

constexpr const char* kFixtureAscii =
    "FIXTURE\r\n  0.000   0.000\r\n100.000   0.000\r\n100.000 100.000\r\n  0.000 100.000\r\n"
    "     1    2   10      0      0\r\n                10.000    10.000\r\n                60.000    10.000\r\n"
    "     2    1  150      0      0\r\n                40.000    40.000\r\n";

}  // namespace

RunOutcome runOnDataBase(std::span<const std::uint8_t> input) {
  ReadOnlyFiles inputs;
  DataBaseParts parts = splitDataBase(input);
  RunConditions conditions = runConditionsOf(input);
  inputs.write("IN.NDX", Bytes(parts.index.begin(), parts.index.end()));
  inputs.write("IN.LSF", Bytes(parts.coordinates.begin(), parts.coordinates.end()));
  if (conditions.nodeFileLeftOut) {
    inputs.leaveOut("IN.NOD");
  } else {
    inputs.write("IN.NOD", Bytes(parts.nodes.begin(), parts.nodes.end()));
  }
  writeBorder();
  inputs.keep("BORDER.NDX");
  inputs.keep("BORDER.LSF");
  inputs.leaveOut("BORDER.NOD");

  RunOutcome outcome;
  for (const char* keys : {"1\nIN\nOUT\n-1\n8\n", "2\nIN\nOUT.TXT\n-1\n8\n", "3\nIN\nOUT\nBORDER\n8\n",
                           "6\nIN\nOUT\n8\n", "4\nIN\nOUT\n30\n8\n"}) {
    removeOutputs();
    outcome.statuses.push_back(runMenu(keys, conditions.sizeLimit));
  }
  inputs.check(outcome);
  return outcome;
}

RunOutcome runImport(std::span<const std::uint8_t> input) {
  ReadOnlyFiles inputs;
  inputs.write("IN.TXT", Bytes(input.begin(), input.end()));
  removeOutputs();
  RunOutcome outcome;
  outcome.statuses.push_back(runMenu("5\nIN.TXT\nOUT\n8\n", runConditionsOf(input).sizeLimit));
  inputs.check(outcome);
  return outcome;
}

RunOutcome runKeyboard(std::span<const std::uint8_t> input) {
  // Whatever the keys did last time is undone, so every run starts alike; only
  // ever inside a scratch directory of the fuzz targets or the tests.
  if (!std::filesystem::current_path().filename().string().starts_with("kestrel-")) std::abort();
  for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(entry.path());
  writeFixtureDataBase();
  writeBorder();
  test::writeText("IN.TXT", kFixtureAscii);
  std::string keys(input.begin(), input.end());
  for (char& c : keys) {
    if (c == '/') c = '_';
  }
  RunOutcome outcome;
  outcome.statuses.push_back(runMenu(keys, runConditionsOf(input).sizeLimit));
  return outcome;
}

}  // namespace kestrel::fuzz
