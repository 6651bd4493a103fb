// The sample map under examples/ through the real program in script form:
// each file imports and exports back to the same bytes, and the guided tour
// runs every menu choice on them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

std::string example(const std::string& name) {
  return test::readText(std::string(KESTREL_SOURCE_DIR) + "/examples/" + name);
}

TEST(SampleMap, EachExampleFileComesBackByteForByteThroughImportAndExport) {
  test::TempDir dir;
  for (const char* name : {"harbour.txt", "border.txt"}) test::writeText(name, example(name));
  test::ScriptRun run = test::runScript(
      "5\nharbour.txt\nHARBOUR\n5\nborder.txt\nBORDER\n"
      "2\nHARBOUR\nharbour.out\n-1\n2\nBORDER\nborder.out\n-1\n8\n");
  ASSERT_EQ(run.status, 0) << run.transcript << run.errors;
  EXPECT_NE(run.transcript.find("OUTPUT DATA BASE HAS  11  ENTRIES"), std::string::npos);
  EXPECT_NE(run.transcript.find("OUTPUT DATA BASE HAS  1  ENTRIES"), std::string::npos);
  EXPECT_EQ(test::readText("harbour.out"), example("harbour.txt"));
  EXPECT_EQ(test::readText("border.out"), example("border.txt"));
}

// The input of an earlier operation is no input of the operations after it:
// an import into it is asked about as any existing data base is.
TEST(SampleMap, AnImportMayOverwriteTheInputOfAnEarlierOperation) {
  test::TempDir dir;
  test::writeText("harbour.txt", example("harbour.txt"));
  test::ScriptRun run = test::runScript(
      "5\nharbour.txt\nHARBOUR\n"
      "1\nHARBOUR\nROADS\n10\n0\n"
      "5\nharbour.txt\nHARBOUR\nY\n8\n");
  ASSERT_EQ(run.status, 0) << run.transcript << run.errors;
  EXPECT_EQ(run.transcript.find("INPUT AND OUTPUT DATA BASE MUST DIFFER"), std::string::npos) << run.transcript;
  std::size_t asked = run.transcript.find("ENTER OUTPUT DATA BASE NAME: HARBOUR\n"
                                          "A FILE WITH THE NAME OF HARBOUR ALREADY EXISTS\n"
                                          "DO YOU WANT TO CONTINUE(Y/N)? Y\n");
  ASSERT_NE(asked, std::string::npos) << run.transcript;
  EXPECT_NE(run.transcript.find("OUTPUT DATA BASE HAS  11  ENTRIES", asked), std::string::npos) << run.transcript;
  // Written over with the same file, it exports to the same text.
  test::ScriptRun back = test::runScript("2\nHARBOUR\nharbour.out\n-1\n8\n");
  ASSERT_EQ(back.status, 0) << back.transcript << back.errors;
  EXPECT_EQ(test::readText("harbour.out"), example("harbour.txt"));
}

// The answers of the guided tour, one menu choice after another.
const char kTourAnswers[] =
    "5\nharbour.txt\nHARBOUR\n"               // import the map
    "5\nborder.txt\nBORDER\n"                 // import the border
    "1\nHARBOUR\nROADS\n10\n20\n0\n"          // select the roads and the coast
    "6\nHARBOUR\nPIECES\n"                    // fragment at node points
    "3\nHARBOUR\nINSIDE\nBORDER\n"            // trim on the border
    "4\nHARBOUR\nTURNED\n90\n"                // rotate a quarter turn
    "2\nINSIDE\ninside.txt\n-1\n"             // export the trimmed map
    "7\nN\nlabels.txt\n1\nGULLPORT\n2\nOLD\nLIGHTHOUSE\n\n3\n"  // the texts
    "8\n";

TEST(SampleMap, TheGuidedTourRunsEveryMenuChoice) {
  test::TempDir dir;
  for (const char* name : {"harbour.txt", "border.txt"}) test::writeText(name, example(name));
  test::ScriptRun run = test::runScript(kTourAnswers);
  ASSERT_EQ(run.status, 0) << run.transcript << run.errors;

  std::size_t at = 0;
  for (const char* count : {"11", "1", "4", "6", "11"}) {
    at = run.transcript.find(std::string("OUTPUT DATA BASE HAS  ") + count + "  ENTRIES", at);
    ASSERT_NE(at, std::string::npos) << count << "\n" << run.transcript;
    ++at;
  }
  for (const char* base : {"HARBOUR", "BORDER", "ROADS", "PIECES", "INSIDE", "TURNED"}) {
    for (const char* extension : {".NDX", ".LSF", ".NOD"}) {
      EXPECT_TRUE(std::filesystem::exists(std::string(base) + extension)) << base << extension;
    }
  }
  std::string inside = test::readText("inside.txt");
  EXPECT_EQ(inside.substr(0, 10), "GULLPORT\r\n");
  EXPECT_NE(inside.find("     6    1  510      1      0\r\n"), std::string::npos) << inside;
  EXPECT_EQ(test::readText("labels.txt"),
            "   1,\"GULLPORT\"\r\n"
            "     \"EOT\"\r\n"
            "   2,\"OLD\"\r\n"
            "     \"LIGHTHOUSE\"\r\n"
            "     \"EOT\"\r\n");
}

}  // namespace
}  // namespace kestrel
