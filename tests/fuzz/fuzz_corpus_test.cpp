// The seed corpus and every finding of the fuzz targets, replayed in the
// normal build: each case must end as the program ends (choice 8, the
// fatal-error report, or keys running out) and leave its input files as they
// were. Under the sanitizer build this is also the check for memory faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <functional>

#include "fuzz_runs.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using Run = std::function<fuzz::RunOutcome(std::span<const std::uint8_t>)>;

std::vector<std::filesystem::path> casesOf(const std::string& target) {
  std::vector<std::filesystem::path> cases;
  for (const char* kind : {"corpus", "regressions"}) {
    std::filesystem::path folder = std::filesystem::path(KESTREL_FUZZ_DIR) / kind / target;
    if (!std::filesystem::exists(folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.is_regular_file() && entry.path().filename() != ".keep") cases.push_back(entry.path());
    }
  }
  std::sort(cases.begin(), cases.end());
  return cases;
}

void replay(const std::string& target, const Run& run) {
  std::vector<std::filesystem::path> cases = casesOf(target);
  ASSERT_FALSE(cases.empty()) << "no seed corpus for " << target;
  for (const auto& path : cases) {
    SCOPED_TRACE(path.string());
    std::vector<unsigned char> input = test::readBytes(path.string());
    test::TempDir dir;
    fuzz::RunOutcome outcome = run(input);
    EXPECT_TRUE(outcome.changedInputs.empty()) << "changed: " << outcome.changedInputs.front();
    for (int status : outcome.statuses) EXPECT_TRUE(status == 0 || status == 1 || status == 2) << status;
  }
}

TEST(FuzzCorpus, DataBaseFilesOfAnyContent) { replay("data_base", fuzz::runOnDataBase); }
TEST(FuzzCorpus, AsciiFilesOfAnyContent) { replay("import", fuzz::runImport); }
TEST(FuzzCorpus, KeysOfAnyKind) { replay("keyboard", fuzz::runKeyboard); }

}  // namespace
}  // namespace kestrel
