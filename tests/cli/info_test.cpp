// kestrel info on the sample map the program imports: the counts and the
// extents that the guided tour gives, in text and as JSON.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "support/data_base_files.h"
#include "support/temp_dir.h"
#include "cli_fixtures.h"

namespace kestrel::cli {
namespace {

using test::contains;
using test::runInProcess;

// Runs the info command in process on small data bases and compares its text and its JSON with
// fixed expectations. Files are written and named relative to the working directory, so a test
// sets up its TempDir first, then writes the data base, then runs the command. The text form is
// searched for whole fragments, while the JSON form is parsed and compared by value. Later tests
// vary how the data base is named, what lies beside it and what it holds.
TEST(Info, TheSampleMapShowsWhatTheTourSaysItHolds) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  test::ProgramRun run = runInProcess({"info", "HARBOUR"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Each fragment ends in a newline, so a count with extra digits after it cannot pass. The class
  // rows add up to the totals: 5+2+1+1+2+0 gives the 11 entries, and 17+2+4+5+3+0 gives 31
  // positions.
  for (const char* line : {
           "title:             \"GULLPORT\"\n",
           "corners:           (0, 0) (120, 0) (120, 90) (0, 90)\n",
           "entries:           11\n",
           "first free record: 37\n",
           "files:             HARBOUR.NDX 240 bytes, HARBOUR.LSF 288 bytes, HARBOUR.NOD 90 bytes\n",
           "extent:            x 0 to 120, y 0 to 88\n",
           "nodes:             8, as the node builder would write them\n",
           "line                      5         17\n",
           "single position           2          2\n",
           "position set              1          4\n",
           "polygon                   1          5\n",
           "text                      2          3\n",
           "no class                  0          0\n",
           "most common codes:\n      10         3 entries\n      20         1 entry\n",
       }) {
    EXPECT_TRUE(contains(run.out, line)) << line << "\n" << run.out;
  }
  EXPECT_EQ(run.err, "");
}

TEST(Info, JsonHoldsTheSameNumbers) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  test::ProgramRun run = runInProcess({"info", "HARBOUR", "--json"});
  // A failed run stops here and shows its error text; parse below throws on output that is not
  // JSON.
  ASSERT_EQ(run.status, 0) << run.err;
  nlohmann::json info = nlohmann::json::parse(run.out);
  EXPECT_EQ(info["title"], "GULLPORT");
  // Comparing parsed values ignores spacing and the order of object keys, but the order of the
  // four corners still counts.
  EXPECT_EQ(info["corners"], nlohmann::json::parse("[[0,0],[120,0],[120,90],[0,90]]"));
  EXPECT_EQ(info["entryCount"], 11);
  EXPECT_EQ(info["firstFreeRecord"], 37);
  EXPECT_EQ(info["files"]["index"]["bytes"], 240);
  EXPECT_EQ(info["files"]["coordinates"]["bytes"], 288);
  EXPECT_EQ(info["files"]["nodes"]["bytes"], 90);
  EXPECT_EQ(info["extent"], nlohmann::json::parse(R"({"minX":0,"minY":0,"maxX":120,"maxY":88})"));
  // Each key is paired with its entries and then its positions. Some keys differ from the text
  // form's labels: "position set" is multiPosition here and "no class" is none.
  const std::pair<const char*, std::pair<int, int>> classes[] = {
      {"line", {5, 17}}, {"singlePosition", {2, 2}}, {"multiPosition", {1, 4}},
      {"polygon", {1, 5}}, {"text", {2, 3}},        {"none", {0, 0}}};
  for (const auto& [name, counts] : classes) {
    // A missing key reads as null, which equals no number, so even the 0 expected for none fails
    // if the class is left out.
    EXPECT_EQ(info["classes"][name]["entries"], counts.first) << name;
    EXPECT_EQ(info["classes"][name]["positions"], counts.second) << name;
  }
  // The size is asserted before indexing because [] past the end of a non-const JSON array extends
  // it with nulls instead of failing.
  ASSERT_EQ(info["commonCodes"].size(), 9u);
  EXPECT_EQ(info["commonCodes"][0], nlohmann::json::parse(R"({"code":10,"entries":3})"));
  EXPECT_EQ(info["commonCodes"][8], nlohmann::json::parse(R"({"code":520,"entries":1})"));
  EXPECT_EQ(info["nodes"], nlohmann::json::parse(R"({"count":8,"asBuilt":true})"));
}

TEST(Info, ADataBaseIsNamedByItsBaseNameOrItsIndexFileInAnyLetterCase) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  std::filesystem::create_directory("maps");
  for (const char* extension : {"NDX", "LSF", "NOD"}) {
    // Builds the lower case name letter by letter, HARBOUR.NDX to maps/harbour.ndx. The char casts
    // are needed because std::tolower returns an int.
    std::filesystem::copy_file(std::string("HARBOUR.") + extension,
                               std::string("maps/harbour.") + char(std::tolower(extension[0])) +
                                   char(std::tolower(extension[1])) + char(std::tolower(extension[2])));
  }
  // The other two files in the letter case of the one named, or in the case there is.
  std::filesystem::copy_file("HARBOUR.NDX", "maps/Mixed.Ndx");
  // Neither extension is spelled like Ndx, so both files can be found only by accepting another
  // letter case.
  std::filesystem::copy_file("HARBOUR.LSF", "maps/Mixed.lsf");
  std::filesystem::copy_file("HARBOUR.NOD", "maps/Mixed.NOD");
  for (const char* name : {"HARBOUR", "HARBOUR.NDX", "maps/harbour.ndx", "maps/Mixed.Ndx"}) {
    test::ProgramRun run = runInProcess({"info", name, "--json"});
    ASSERT_EQ(run.status, 0) << name << ": " << run.err;
    nlohmann::json info = nlohmann::json::parse(run.out);
    EXPECT_EQ(info["entryCount"], 11) << name;
    EXPECT_EQ(info["nodes"]["asBuilt"], true) << name;
  }
  test::ProgramRun lower = runInProcess({"info", "maps/harbour.ndx", "--json"});
  // All copies hold the same bytes, so the counts cannot tell which file was opened; the reported
  // path can.
  EXPECT_EQ(nlohmann::json::parse(lower.out)["files"]["coordinates"]["path"], "maps/harbour.lsf");
  test::ProgramRun mixed = runInProcess({"info", "maps/Mixed.Ndx", "--json"});
  EXPECT_EQ(nlohmann::json::parse(mixed.out)["files"]["nodes"]["path"], "maps/Mixed.NOD");
  // A base name is taken as the menu takes it, an index file as named.
  EXPECT_EQ(runInProcess({"info", "harbour"}).status, 2);
  // Here only the upper case index file exists, and an index file name is not tried in another
  // letter case.
  EXPECT_EQ(runInProcess({"info", "HARBOUR.ndx"}).status, 2);
}

// The spatial reference file beside the three files, by the name its text
// gives first; without one, none.
TEST(Info, ShowsTheSpatialReferenceFileBesideTheDataBase) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  // Both forms are checked before HARBOUR.PRJ is written, while the sample map still has no
  // spatial reference.
  EXPECT_TRUE(contains(runInProcess({"info", "HARBOUR"}).out, "spatial reference: none\n"));
  EXPECT_TRUE(nlohmann::json::parse(runInProcess({"info", "HARBOUR", "--json"}).out)["spatialReference"].is_null());
  std::string wkt = "PROJCS[\"WGS 84 / UTM zone 32N\",GEOGCS[\"WGS 84\"],UNIT[\"metre\",1]]";
  kestrel::test::writeText("HARBOUR.PRJ", wkt + "\n");
  test::ProgramRun text = runInProcess({"info", "HARBOUR"});
  EXPECT_TRUE(contains(text.out, "spatial reference: WGS 84 / UTM zone 32N (HARBOUR.PRJ)\n")) << text.out;
  nlohmann::json info = nlohmann::json::parse(runInProcess({"info", "HARBOUR", "--json"}).out);
  EXPECT_EQ(info["spatialReference"]["path"], "HARBOUR.PRJ");
  EXPECT_EQ(info["spatialReference"]["name"], "WGS 84 / UTM zone 32N");
  // The file ends in a newline that wkt lacks, so the reported text must come without it.
  EXPECT_EQ(info["spatialReference"]["wkt"], wkt);
}

TEST(Info, AnOddTitleAndAnEmptyDataBaseStillGiveValidJson) {
  kestrel::test::TempDir dir;
  kestrel::test::TestDataBase empty;
  // The length 8 counts the bytes A, quote, backslash, FF, 01, two spaces and B. FF can never
  // occur in UTF-8, so the title cannot go into JSON as it is.
  empty.title = std::string("A\"\\\xff\x01  B", 8);
  kestrel::test::writeDataBase("EMPTY", empty);
  test::writeBuiltNodeFile("EMPTY");
  test::ProgramRun text = runInProcess({"info", "EMPTY"});
  EXPECT_TRUE(contains(text.out, "title:             \"A\"\\x5C\\xFF\\x01  B\"\n")) << text.out;
  EXPECT_TRUE(contains(text.out, "extent:            no positions\n")) << text.out;
  test::ProgramRun run = runInProcess({"info", "EMPTY", "--json"});
  ASSERT_EQ(run.status, 0);
  nlohmann::json info = nlohmann::json::parse(run.out);
  // The JSON string holds the same escaped text as the text form: the quote stays, while the
  // backslash and the two unprintable bytes become \x and two hex digits.
  EXPECT_EQ(info["title"], "A\"\\x5C\\xFF\\x01  B");
  EXPECT_EQ(info["entryCount"], 0);
  // With no positions there is no smallest or largest value, so the extent is null rather than a
  // box of zeros.
  EXPECT_TRUE(info["extent"].is_null());
  EXPECT_EQ(info["commonCodes"].size(), 0u);
  EXPECT_EQ(info["nodes"], nlohmann::json::parse(R"({"count":0,"asBuilt":true})"));
}

}  // namespace
}  // namespace kestrel::cli
