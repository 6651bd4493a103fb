// The names of a data base's files, the optional spatial reference file
// among them, and the carrying of that file from an operation's input to its
// output.
#include "database/data_base_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "database/spatial_reference_file.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::TempDir;

TEST(DataBasePaths, TheSpatialReferenceFileIsNamedAsTheOtherFilesAre) {
  TempDir dir;
  EXPECT_EQ(newDataBasePaths("maps/new.ndx").projection, "maps/new.prj");
  EXPECT_EQ(newDataBasePaths("NEW.NDX").projection, "NEW.PRJ");
  // The driver writes a data base under the name the menu opens it by.
  EXPECT_EQ(indexPathOpenedByBaseName("maps/roads.ndx"), "maps/roads.NDX");
  EXPECT_EQ(indexPathOpenedByBaseName("ROADS.NDX"), "ROADS.NDX");
  test::writeText("MAP.NDX", "");
  test::writeText("MAP.LSF", "");
  EXPECT_EQ(existingDataBasePaths("MAP.NDX")->projection, "");
  EXPECT_EQ(dataBasePathsOf("MAP").projection, "");
  test::writeText("MAP.prj", "GEOGCS[\"WGS 84\"]");
  EXPECT_EQ(existingDataBasePaths("MAP.NDX")->projection, "MAP.prj");
  EXPECT_EQ(dataBasePathsOf("MAP.NDX").projection, "MAP.prj");
  // A base name is taken as the menu takes it: the extension in upper case.
  EXPECT_EQ(dataBasePathsOf("MAP").projection, "");
  std::filesystem::rename("MAP.prj", "MAP.PRJ");
  EXPECT_EQ(dataBasePathsOf("MAP").projection, "MAP.PRJ");
}

// The menu takes a base name as typed, the extensions in upper case; the
// tools take that, or an index file's path in any case.
TEST(DataBasePaths, TheMenusRuleAndTheToolsRule) {
  TempDir dir;
  DataBasePaths menu = menuDataBasePaths("maps/harbour");
  EXPECT_EQ(menu.index, "maps/harbour.NDX");
  EXPECT_EQ(menu.coordinates, "maps/harbour.LSF");
  EXPECT_EQ(menu.nodes, "maps/harbour.NOD");
  EXPECT_EQ(menu.projection, "maps/harbour.PRJ");
  EXPECT_EQ(menu.name, "maps/harbour");
  test::writeText("low.ndx", "");
  test::writeText("low.Lsf", "");
  DataBasePaths tools = dataBasePathsOf("low.ndx");
  EXPECT_EQ(tools.coordinates, "low.Lsf");
  EXPECT_EQ(tools.nodes, "low.nod");  // none there: spelt in the index's case
  EXPECT_EQ(tools.name, "low.ndx");
  EXPECT_EQ(dataBasePathsOf("low").index, "low.NDX");
}

TEST(SpatialReferenceFile, GoesFromTheInputToTheOutputAndNoStaleOneStays) {
  TempDir dir;
  test::writeText("IN.PRJ", "PROJCS[\"WGS 84 / UTM zone 32N\"]");
  carrySpatialReference(dataBasePathsOf("IN"), dataBasePathsOf("OUT"));
  EXPECT_EQ(test::readText("OUT.PRJ"), "PROJCS[\"WGS 84 / UTM zone 32N\"]");
  // An input without one: the output's old one goes.
  carrySpatialReference(dataBasePathsOf("BARE"), dataBasePathsOf("OUT"));
  EXPECT_FALSE(std::filesystem::exists("OUT.PRJ"));
  carrySpatialReference(dataBasePathsOf("BARE"), dataBasePathsOf("OUT"));  // none to remove either
  EXPECT_FALSE(std::filesystem::exists("OUT.PRJ"));
  // Named by the path of the index file, the output's file is spelt in its case.
  carrySpatialReference(dataBasePathsOf("IN"), dataBasePathsOf("low.ndx"));
  EXPECT_EQ(test::readText("low.prj"), "PROJCS[\"WGS 84 / UTM zone 32N\"]");
}

}  // namespace
}  // namespace kestrel
