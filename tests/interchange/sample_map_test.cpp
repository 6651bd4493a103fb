// The sample map under examples/ through the real program in script form:
// each file imports and exports back to the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

std::string example(const std::string& name) {
  return testing::readText(std::string(KESTREL_SOURCE_DIR) + "/examples/" + name);
}

TEST(SampleMap, EachExampleFileComesBackByteForByteThroughImportAndExport) {
  testing::TempDir dir;
  for (const char* name : {"harbour.txt", "border.txt"}) testing::writeText(name, example(name));
  testing::ScriptRun run = testing::runScript(
      "5\nharbour.txt\nHARBOUR\n5\nborder.txt\nBORDER\n"
      "2\nHARBOUR\nharbour.out\n-1\n2\nBORDER\nborder.out\n-1\n8\n");
  ASSERT_EQ(run.status, 0) << run.transcript << run.errors;
  EXPECT_NE(run.transcript.find("OUTPUT DATA BASE HAS  11  ENTRIES"), std::string::npos);
  EXPECT_NE(run.transcript.find("OUTPUT DATA BASE HAS  1  ENTRIES"), std::string::npos);
  EXPECT_EQ(testing::readText("harbour.out"), example("harbour.txt"));
  EXPECT_EQ(testing::readText("border.out"), example("border.txt"));
}

}  // namespace
}  // namespace kestrel
