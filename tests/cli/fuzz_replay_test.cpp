// The seed corpus and every finding of the texts fuzz target, replayed.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "texts_runs.h"

namespace kestrel::cli::test {
namespace {

TEST(TextsFuzzCorpus, EveryCaseIsTakenWholeOrRefusedNamingItsLine) {
  int cases = 0;
  for (const char* folder : {"corpus/texts", "regressions/texts"}) {
    for (const auto& file : std::filesystem::directory_iterator(std::string(KESTREL_FUZZ_DIR) + "/" + folder)) {
      if (file.path().filename() == ".keep") continue;
      std::vector<unsigned char> input = kestrel::test::readBytes(file.path().string());
      kestrel::test::TempDir dir;
      EXPECT_EQ(fuzz::runTexts(input), "") << file.path();
      ++cases;
    }
  }
  EXPECT_GE(cases, 3);
}

}  // namespace
}  // namespace kestrel::cli::test
