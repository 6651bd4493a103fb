// The seed corpus and every finding of the tools' fuzz targets, replayed.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "tool_runs.h"

namespace kestrel::cli {
namespace {

// Each file in both folders goes through the tools on its own. A folder that does not exist makes
// directory_iterator throw, which fails the test.
TEST(CheckFuzzCorpus, EveryInputGivesASoundOutcome) {
  int replayed = 0;
  for (const char* folder : {"corpus/check", "regressions/check"}) {
    for (const auto& file : std::filesystem::directory_iterator(std::string(KESTREL_FUZZ_DIR) + "/" + folder)) {
      std::vector<unsigned char> input = kestrel::test::readBytes(file.path().string());
      // Made anew for each input, so that files left by one run cannot change the next.
      kestrel::test::TempDir dir;
      fuzz::ToolRunOutcome outcome = fuzz::runToolsOnDataBase(input);
      EXPECT_TRUE(outcome.sound()) << file.path() << ": info " << outcome.info << ", check " << outcome.check
                                   << ", draw " << outcome.draw;
      ++replayed;
    }
  }
  // Without this count the test would pass on empty folders, since the loop body would not run at
  // all.
  EXPECT_GE(replayed, 3);
}

TEST(TextEntriesFuzzCorpus, EveryInputGivesASoundOutcome) {
  int replayed = 0;
  for (const char* folder : {"corpus/text_entries", "regressions/text_entries"}) {
    for (const auto& file : std::filesystem::directory_iterator(std::string(KESTREL_FUZZ_DIR) + "/" + folder)) {
      // A placeholder in the folder, not an input: replaying it would also raise the count checked
      // below.
      if (file.path().filename() == ".keep") continue;
      std::vector<unsigned char> input = kestrel::test::readBytes(file.path().string());
      kestrel::test::TempDir dir;
      fuzz::TextsRunOutcome outcome = fuzz::runDrawWithTexts(input);
      EXPECT_TRUE(outcome.sound()) << file.path() << ": png " << outcome.png << ", pdf " << outcome.pdf;
      ++replayed;
    }
  }
  EXPECT_GE(replayed, 3);
}

}  // namespace
}  // namespace kestrel::cli
