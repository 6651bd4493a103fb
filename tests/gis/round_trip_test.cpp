// A data base imported by the program goes out to another format and comes
// back through ogr2ogr as the very same three files: the entries in their
// order (whatever order the other format lists its layers in), every code,
// value and position bit for bit, the title and corners, and the node file.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "gis_tools.h"
#include "support/data_base_files.h"
#include "support/temp_dir.h"

namespace kestrel::gis::testing {
namespace {

struct Sample {
  const char* file;  // an ASCII interchange file
  const char* base;
};

// gtest shows a sample by its name, not its bytes.
void PrintTo(const Sample& sample, std::ostream* out) { *out << sample.base; }

// The tour's map, and one with the edge cases: entries of no position, one
// position and many, open and closed polygons, single positions with several
// positions, codes of no class, fractional values, a title of five letters.
const Sample kSamples[] = {{"examples/harbour.txt", "HARBOUR"}, {"tests/gis/data/edges.txt", "EDGES"}};

void importSample(const Sample& sample) {
  copySample(sample.file);
  importWithProgram(std::filesystem::path(sample.file).filename().string(), sample.base);
}

void expectSameFiles(const std::string& original, const std::string& copy) {
  for (const char* extension : {".NDX", ".LSF", ".NOD"}) {
    EXPECT_EQ(fileBytes(copy + extension), fileBytes(original + extension)) << copy << extension;
  }
}

// The same files but for the title: the import leaves the zero bytes of the
// record after a short title, a title given by -dsco TITLE= is padded with
// blanks.
void expectSameFilesTitled(const std::string& original, const std::string& copy, const std::string& title) {
  std::string coordinates = fileBytes(original + ".LSF");
  ASSERT_EQ(title.size(), 8u);
  coordinates.replace(0, 8, title);
  EXPECT_EQ(fileBytes(copy + ".LSF"), coordinates);
  for (const char* extension : {".NDX", ".NOD"}) {
    EXPECT_EQ(fileBytes(copy + extension), fileBytes(original + extension)) << copy << extension;
  }
}

class RoundTrip : public ::testing::TestWithParam<Sample> {};

TEST_P(RoundTrip, ThroughGeoPackageGivesBackTheSameFilesByteForByte) {
  SKIP_WITHOUT_GDAL_TOOLS();
  kestrel::test::TempDir dir;
  importSample(GetParam());
  std::string base = GetParam().base;
  CommandRun out = runWithPlugin("ogr2ogr -f GPKG map.gpkg " + base + ".NDX");
  ASSERT_EQ(out.status, 0) << out.output;
  CommandRun back = runWithPlugin("ogr2ogr -f KESTREL BACK.NDX map.gpkg");
  ASSERT_EQ(back.status, 0) << back.output;
  EXPECT_EQ(back.output, "");
  expectSameFiles(base, "BACK");
}

INSTANTIATE_TEST_SUITE_P(Samples, RoundTrip, ::testing::ValuesIn(kSamples),
                         [](const auto& info) { return std::string(info.param.base); });

// Neither format keeps dataset metadata: the title and the corners come back
// through the creation options.
const char kHeadOptions[] = " -dsco 'TITLE=MAP 1' -dsco CORNERS=-5,-2.5,200,-2.5,200,150.125,-5,150.125";

TEST(RoundTripThrough, ShapefileGivesBackTheSameFiles) {
  SKIP_WITHOUT_GDAL_TOOLS();
  kestrel::test::TempDir dir;
  importSample(kSamples[1]);
  ASSERT_EQ(runWithPlugin("ogr2ogr -f 'ESRI Shapefile' shapes EDGES.NDX").status, 0);
  CommandRun back = runWithPlugin(std::string("ogr2ogr -f KESTREL BACK.NDX shapes") + kHeadOptions);
  ASSERT_EQ(back.status, 0) << back.output;
  expectSameFilesTitled("EDGES", "BACK", "MAP 1   ");
}

TEST(RoundTripThrough, GeoJsonGivesBackTheSameFiles) {
  SKIP_WITHOUT_GDAL_TOOLS();
  kestrel::test::TempDir dir;
  importSample(kSamples[1]);
  // One GeoJSON file a layer, gathered again by a virtual data source.
  std::string layers;
  for (const char* layer : {"lines", "single_positions", "position_sets", "polygons", "polygon_pieces", "texts",
                            "unclassed", "nodes"}) {
    ASSERT_EQ(runWithPlugin(std::string("ogr2ogr -f GeoJSON ") + layer + ".geojson EDGES.NDX " + layer).status, 0);
    layers += std::string("<OGRVRTLayer name='") + layer + "'><SrcDataSource>" + layer +
              ".geojson</SrcDataSource></OGRVRTLayer>";
  }
  kestrel::test::writeText("all.vrt", "<OGRVRTDataSource>" + layers + "</OGRVRTDataSource>");
  CommandRun back = runWithPlugin(std::string("ogr2ogr -f KESTREL BACK.NDX all.vrt") + kHeadOptions);
  ASSERT_EQ(back.status, 0) << back.output;
  expectSameFilesTitled("EDGES", "BACK", "MAP 1   ");
}

// Without the options or the metadata, the title is the first layer's name,
// blank-padded, and the corners are the data's extent.
TEST(RoundTripThrough, ShapefileWithoutOptionsTitlesByLayerAndCornersByExtent) {
  SKIP_WITHOUT_GDAL_TOOLS();
  kestrel::test::TempDir dir;
  importSample(kSamples[0]);
  ASSERT_EQ(runWithPlugin("ogr2ogr -f 'ESRI Shapefile' shapes HARBOUR.NDX lines").status, 0);
  ASSERT_EQ(runWithPlugin("ogr2ogr -f KESTREL BACK.NDX shapes").status, 0);
  kestrel::test::StoredDataBase db = kestrel::test::readDataBase("BACK");
  EXPECT_EQ(db.title, "lines   ");
  CornerPositions extent{Position{0, 0}, Position{120, 0}, Position{120, 80}, Position{0, 80}};
  EXPECT_EQ(db.corners, extent);
  EXPECT_EQ(db.entries.size(), 5u);
}

}  // namespace
}  // namespace kestrel::gis::testing
