// How the driver opens and reads a data base for GDAL's own callers: which
// files it claims, random reads by entry number, the fast counts, filters and
// the capabilities it reports.
#include <gtest/gtest.h>

#include "in_process.h"
#include "support/data_base_files.h"
#include "support/temp_dir.h"

namespace kestrel::gis::testing {
namespace {

using kestrel::test::TestDataBase;

// Entries 1 and 3 lines, 2 an open piece of a polygon outline, 4 a single
// position, 5 a text.
void writeSmallDataBase(const std::string& base) {
  TestDataBase db;
  db.entries = {{10, {{0, 0}, {10, 0}}},
                {400, {{20, 20}, {30, 20}, {30, 30}}},
                {605, {{0, 5}, {5, 5}, {5, 10}}},
                {150, {{7, 7}}},
                {510, {{1, 2}, {3, 4}}}};
  kestrel::test::writeDataBase(base, db);
  // The node file holds no nodes but must exist: without it the driver warns, and the file list
  // checked below would be shorter.
  kestrel::test::writeBytes(base + ".NOD", kestrel::test::nodeFileBytes(0, {}));
}

bool claimed(const std::string& path) {
  // This asks the registered drivers alone, so a test has to call openWithDriver first. A null
  // result means that no driver claims the file.
  GDALDriverH driver = GDALIdentifyDriverEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr);
  return driver != nullptr && std::string(GDALGetDriverShortName(driver)) == "KESTREL";
}

TEST(Identify, ClaimsAnIndexFileWithItsCoordinateFileInAnyLetterCase) {
  kestrel::test::TempDir dir;
  writeSmallDataBase("UPPER");
  writeSmallDataBase("lower");
  std::filesystem::rename("lower.NDX", "lower.ndx");
  std::filesystem::rename("lower.LSF", "lower.lsf");
  std::filesystem::rename("lower.NOD", "lower.nod");
  writeSmallDataBase("Mixed");
  std::filesystem::rename("Mixed.NDX", "Mixed.nDx");
  std::filesystem::rename("Mixed.LSF", "Mixed.LsF");  // neither its case nor upper nor lower case
  openWithDriver("UPPER.NDX");  // registers the driver
  EXPECT_TRUE(claimed("UPPER.NDX"));
  EXPECT_TRUE(claimed("lower.ndx"));
  EXPECT_TRUE(claimed("Mixed.nDx"));
  GDALDatasetUniquePtr mixed = openWithDriver("Mixed.nDx");
  ASSERT_TRUE(mixed);
  // CPLStringList takes ownership of the list GetFileList returns and frees it.
  CPLStringList files(mixed->GetFileList());
  ASSERT_EQ(files.size(), 3);
  // The order is index, coordinate and node file, and each name is spelled as on disk: the node
  // file was not renamed, so it stays Mixed.NOD.
  EXPECT_STREQ(files[0], "Mixed.nDx");
  EXPECT_STREQ(files[1], "Mixed.LsF");
  EXPECT_STREQ(files[2], "Mixed.NOD");
}

TEST(Identify, LeavesOtherFilesAlone) {
  kestrel::test::TempDir dir;
  writeSmallDataBase("MAP");
  // Registers the driver. Without this, claimed would be false for every path and the test would
  // pass without checking a thing.
  openWithDriver("MAP.NDX");
  // An index file of another program, with no coordinate file beside it.
  kestrel::test::writeBytes("OTHER.NDX", std::vector<unsigned char>(512, 1));
  // Too short to hold a header.
  kestrel::test::writeBytes("SHORT.NDX", std::vector<unsigned char>(8, 0));
  // With a coordinate file beside it, SHORT.NDX can be turned down only for its own length.
  kestrel::test::writeBytes("SHORT.LSF", {});
  // The content is that of a real index file, so the extension alone must rule this copy out; the
  // folder below has the right extension but is no file.
  std::filesystem::copy_file("MAP.NDX", "MAP.dat");
  std::filesystem::create_directory("FOLDER.NDX");
  for (const char* path : {"OTHER.NDX", "SHORT.NDX", "MAP.dat", "MAP.LSF", "FOLDER.NDX", "MISSING.NDX"}) {
    EXPECT_FALSE(claimed(path)) << path;
  }
}

// QGIS and ogr2ogr -update open for update first: that opens without a word,
// and each change is refused when it is asked for.
TEST(Reading, OpensForUpdateQuietlyAndRefusesEachChange) {
  kestrel::test::TempDir dir;
  writeSmallDataBase("MAP");
  std::string before = kestrel::test::readText("MAP.NDX") + kestrel::test::readText("MAP.LSF");
  CollectedMessages messages;
  GDALDatasetUniquePtr dataset = openWithDriver("MAP.NDX", GDAL_OF_VECTOR | GDAL_OF_UPDATE);
  ASSERT_TRUE(dataset);
  OGRLayer* lines = dataset->GetLayerByName("lines");
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(messages.text(), "");
  EXPECT_FALSE(lines->TestCapability(OLCSequentialWrite));
  EXPECT_FALSE(lines->TestCapability(OLCRandomWrite));
  OGRFeatureUniquePtr first(lines->GetFeature(1));
  ASSERT_TRUE(first);
  OGRFieldDefn field("name", OFTString);
  EXPECT_NE(lines->CreateFeature(first.get()), OGRERR_NONE);
  EXPECT_NE(lines->SetFeature(first.get()), OGRERR_NONE);
  EXPECT_NE(lines->DeleteFeature(1), OGRERR_NONE);
  EXPECT_NE(lines->CreateField(&field), OGRERR_NONE);
  EXPECT_EQ(dataset->CreateLayer("more"), nullptr);
  std::string refusal = "Error: KESTREL: MAP.NDX: a data base is never changed in place";
  std::size_t refusals = 0;
  for (std::size_t at = messages.text().find(refusal); at != std::string::npos; at = messages.text().find(refusal, at + 1)) {
    ++refusals;
  }
  EXPECT_EQ(refusals, 5u) << messages.text();
  dataset.reset();
  EXPECT_EQ(kestrel::test::readText("MAP.NDX") + kestrel::test::readText("MAP.LSF"), before);
}

TEST(Reading, ReadsAnEntryByItsNumberInItsOwnLayerOnly) {
  kestrel::test::TempDir dir;
  writeSmallDataBase("MAP");
  GDALDatasetUniquePtr dataset = openWithDriver("MAP.NDX");
  ASSERT_TRUE(dataset);
  OGRLayer* lines = dataset->GetLayerByName("lines");
  ASSERT_NE(lines, nullptr);
  EXPECT_TRUE(lines->TestCapability(OLCRandomRead));
  OGRFeatureUniquePtr third(lines->GetFeature(3));
  ASSERT_TRUE(third);
  EXPECT_EQ(third->GetFieldAsInteger("entry"), 3);
  EXPECT_EQ(third->GetFieldAsDouble("code"), 605);
  EXPECT_STREQ(third->GetGeometryRef()->exportToWkt().c_str(), "LINESTRING (0 5,5 5,5 10)");
  for (GIntBig other : {0, 2, 4, 6, -1}) EXPECT_FALSE(OGRFeatureUniquePtr(lines->GetFeature(other))) << other;
  EXPECT_EQ(dataset->GetLayerByName("polygons"), nullptr);  // it holds no closed outline
  OGRFeatureUniquePtr piece(dataset->GetLayerByName("polygon_pieces")->GetFeature(2));
  ASSERT_TRUE(piece);
  EXPECT_STREQ(piece->GetGeometryRef()->exportToWkt().c_str(), "LINESTRING (20 20,30 20,30 30)");
  EXPECT_EQ(piece->GetFieldAsInteger("closed"), 0);
}

// A data base cut while a GIS holds it open (as the menu empties an output
// it writes over) is read no further, with a message: the reader dies of no
// signal.
TEST(Reading, AFileCutWhileOpenEndsTheReadingWithAMessage) {
  kestrel::test::TempDir dir;
  writeSmallDataBase("MAP");
  GDALDatasetUniquePtr dataset = openWithDriver("MAP.NDX");
  ASSERT_TRUE(dataset);
  OGRLayer* lines = dataset->GetLayerByName("lines");
  ASSERT_NE(lines, nullptr);
  ASSERT_TRUE(OGRFeatureUniquePtr(lines->GetFeature(1)));
  std::filesystem::resize_file("MAP.LSF", 0);
  std::filesystem::resize_file("MAP.NDX", 0);
  CollectedMessages messages;
  EXPECT_FALSE(OGRFeatureUniquePtr(lines->GetFeature(3)));
  EXPECT_NE(messages.text().find("MAP.NDX"), std::string::npos) << messages.text();
}

TEST(Reading, CountsFastUntilFilteredAndFiltersAsOgrDoes) {
  kestrel::test::TempDir dir;
  writeSmallDataBase("MAP");
  GDALDatasetUniquePtr dataset = openWithDriver("MAP.NDX");
  ASSERT_TRUE(dataset);
  OGRLayer* lines = dataset->GetLayerByName("lines");
  // Counts and extents come with the layer list, the spatial index is made
  // in memory on the first filter.
  EXPECT_TRUE(lines->TestCapability(OLCFastFeatureCount));
  EXPECT_TRUE(lines->TestCapability(OLCFastGetExtent));
  EXPECT_TRUE(lines->TestCapability(OLCFastSpatialFilter));
  EXPECT_FALSE(lines->TestCapability(OLCSequentialWrite));
  EXPECT_EQ(lines->GetFeatureCount(), 2);
  OGREnvelope extent;
  ASSERT_EQ(lines->GetExtent(&extent, TRUE), OGRERR_NONE);
  EXPECT_EQ(extent.MinX, 0);
  EXPECT_EQ(extent.MaxX, 10);
  EXPECT_EQ(extent.MaxY, 10);

  ASSERT_EQ(lines->SetAttributeFilter("code = 605"), OGRERR_NONE);
  EXPECT_FALSE(lines->TestCapability(OLCFastFeatureCount));
  EXPECT_EQ(lines->GetFeatureCount(), 1);
  ASSERT_EQ(lines->SetAttributeFilter(nullptr), OGRERR_NONE);
  lines->SetSpatialFilterRect(8, -1, 12, 1);
  lines->ResetReading();
  OGRFeatureUniquePtr hit(lines->GetNextFeature());
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->GetFID(), 1);
  EXPECT_FALSE(OGRFeatureUniquePtr(lines->GetNextFeature()));
  lines->SetSpatialFilter(nullptr);

  ASSERT_EQ(lines->SetNextByIndex(1), OGRERR_NONE);
  OGRFeatureUniquePtr second(lines->GetNextFeature());
  ASSERT_TRUE(second);
  EXPECT_EQ(second->GetFID(), 3);
  EXPECT_NE(lines->SetNextByIndex(3), OGRERR_NONE);
}

}  // namespace
}  // namespace kestrel::gis::testing
