// Writing a new data base through ogr2ogr and Python's osgeo.ogr: the files
// come out as the import writes them, refusals name the feature and leave a
// valid data base of what came before, and existing data bases are kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "gis/driver.h"
#include "gis_tools.h"
#include "in_process.h"
#include "support/data_base_files.h"
#include "support/temp_dir.h"

namespace kestrel::gis::testing {
namespace {

// Both names come without an extension. A difference does not end the loop, so a failure shows
// which of the three files differ.
void expectSameFiles(const std::string& original, const std::string& copy) {
  for (const char* extension : {".NDX", ".LSF", ".NOD"}) {
    EXPECT_EQ(fileBytes(copy + extension), fileBytes(original + extension)) << copy << extension;
  }
}

// A GeoJSON file of these features.
void writeGeoJson(const std::string& path, const std::string& features) {
  // The features must already be joined by commas; an empty string gives an empty but valid
  // collection.
  kestrel::test::writeText(path, "{\"type\": \"FeatureCollection\", \"features\": [" + features + "]}");
}

// The properties and coordinates are pasted in as raw JSON: properties without their outer braces,
// coordinates with their brackets. So feature("", "Point", "[2, 2]") has the properties {} and the
// coordinates [2, 2].
std::string feature(const std::string& properties, const std::string& type, const std::string& coordinates) {
  return "{\"type\": \"Feature\", \"properties\": {" + properties + "}, \"geometry\": {\"type\": \"" + type +
         "\", \"coordinates\": " + coordinates + "}}";
}

// Features written from Python come out byte for byte as the import writes
// the same entries: defaults by geometry type, one entry per part of a
// multi-line, coordinates rounded to the nearest single, z dropped, entries in
// the order written; the refused ones are named and leave the rest intact.
TEST(Writing, FromPythonAsTheImportWritesTheSameEntries) {
  SKIP_WITHOUT_PYTHON_GDAL();
  kestrel::test::TempDir dir;
  CommandRun run = runPython(R"py(
from osgeo import ogr
source = ogr.GetDriverByName("KESTREL").CreateDataSource("PY.NDX", ["TITLE=ROADSMAP", "CORNERS=0,0,100,0,100,50,0,50"])
def add(layer, wkt, **fields):
    feature = ogr.Feature(layer.GetLayerDefn())
    feature.SetGeometry(ogr.CreateGeometryFromWkt(wkt))
    for name, value in fields.items():
        feature.SetField(name, value)
    print(layer.CreateFeature(feature))
roads = source.CreateLayer("roads", geom_type=ogr.wkbLineString)
roads.CreateField(ogr.FieldDefn("value_a", ogr.OFTReal))
roads.CreateField(ogr.FieldDefn("name", ogr.OFTString))
add(roads, "LINESTRING (0 0, 0.1 0.333)", value_a=2.5, name="high street")
add(roads, "MULTILINESTRING ((10 0, 20 5), (20 5, 30 0, 40 1))")
add(roads, "LINESTRING Z (5 5 7, 6 6 8)")
add(roads, "POLYGON ((0 0, 1 0, 1 1, 0 0), (0.2 0.1, 0.8 0.1, 0.8 0.7, 0.2 0.1))")
add(roads, "LINESTRING (0 1e38, 1 1)")
wells = source.CreateLayer("wells", geom_type=ogr.wkbPoint)
wells.CreateField(ogr.FieldDefn("code", ogr.OFTReal))
add(wells, "POINT (45 20)")
add(wells, "POINT (46 21)", code=10)
add(wells, "POINT (47 22)", code=210)
add(wells, "POINT (48 23)", code=-3e38)
source.CreateLayer("soundings", geom_type=ogr.wkbMultiPoint)
add(source.GetLayer(2), "MULTIPOINT ((80 45), (90 47.5))")
add(source.CreateLayer("basins", geom_type=ogr.wkbPolygon), "POLYGON ((70 40, 100 40, 100 60, 70 40))")
source = None
)py");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("field 'name' of layer 'roads' is not written"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("PY.NDX: layer 'roads', feature 3: a polygon with holes cannot be written"),
            std::string::npos)
      << run.output;
  // Magnitudes from 2^125 on, which check calls faults, are refused.
  EXPECT_NE(run.output.find("layer 'roads', feature 4: the coordinate (0, 1e+38) lies outside the magnitudes a data "
                            "base works with (below 2^125)"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("layer 'wells', feature 3: its code -3e+38 lies outside"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("layer 'wells', feature 1: a Point cannot be written with code 10, a line code"),
            std::string::npos)
      << run.output;

  kestrel::test::writeText("same.txt",
                              "ROADSMAP\n0 0\n100 0\n100 50\n0 50\n"
                              "1 2 1 2.5 0\n0 0\n0.1 0.333\n"
                              "2 2 1 0 0\n10 0\n20 5\n"
                              "3 3 1 0 0\n20 5\n30 0\n40 1\n"
                              "4 2 1 0 0\n5 5\n6 6\n"
                              "5 1 100 0 0\n45 20\n"
                              "6 1 210 0 0\n47 22\n"
                              "7 2 300 0 0\n80 45\n90 47.5\n"
                              "8 4 400 0 0\n70 40\n100 40\n100 60\n70 40\n");
  importWithProgram("same.txt", "SAME");
  expectSameFiles("SAME", "PY");
}

// A new data base through the driver linked into the test.
GDALDatasetUniquePtr createInProcess(const char* name, char** options = nullptr) {
  registerKestrelDriver();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("KESTREL");
  return GDALDatasetUniquePtr(driver->Create(name, 0, 0, 0, GDT_Unknown, options));
}

OGRErr addFeature(OGRLayer& layer, const OGRGeometry& geometry) {
  OGRFeature feature(layer.GetLayerDefn());
  feature.SetGeometry(&geometry);
  return layer.CreateFeature(&feature);
}

// Two writers of one data base: the second is refused while the first writes
// it, whatever OVERWRITE says, and the first writes it alone.
TEST(Writing, ADataBaseAnotherRunIsWritingIsRefused) {
  kestrel::test::TempDir dir;
  CollectedMessages messages;
  GDALDatasetUniquePtr first = createInProcess("ONE.NDX");
  ASSERT_TRUE(first);
  OGRLayer* layer = first->CreateLayer("points", nullptr, wkbPoint, nullptr);
  ASSERT_EQ(addFeature(*layer, OGRPoint(1, 2)), OGRERR_NONE);
  CPLStringList overwrite;
  overwrite.AddNameValue("OVERWRITE", "YES");
  EXPECT_FALSE(createInProcess("ONE.NDX", overwrite.List()));
  EXPECT_NE(messages.text().find("KESTREL: ONE.NDX: another run is writing this data base"), std::string::npos)
      << messages.text();
  first.reset();
  kestrel::test::StoredDataBase db = kestrel::test::readDataBase("ONE");
  ASSERT_EQ(db.entries.size(), 1u);
  EXPECT_EQ(db.entries[0].positions, (std::vector<Position>{{1, 2}}));
}

// A data base that may not be created says so.
TEST(Writing, ADataBaseThatMayNotBeCreatedIsPermissionDenied) {
  if (!std::filesystem::is_directory("/sys")) GTEST_SKIP() << "no /sys, where nothing may be created";
  CollectedMessages messages;
  EXPECT_FALSE(createInProcess("/sys/OUT.NDX"));
  EXPECT_NE(messages.text().find("KESTREL: /sys/OUT.NDX: permission denied"), std::string::npos) << messages.text();
}

// No feature at all: the header and the node file of an empty data base.
TEST(Writing, NoFeaturesMakeTheEmptyDataBaseTheImportMakes) {
  SKIP_WITHOUT_GDAL_TOOLS();
  kestrel::test::TempDir dir;
  writeGeoJson("none.geojson", "");
  CommandRun run =
      runWithPlugin("ogr2ogr -f KESTREL OUT.NDX none.geojson -dsco TITLE=EMPTYMAP -dsco CORNERS=0,0,1,0,1,1,0,1");
  ASSERT_EQ(run.status, 0) << run.output;
  kestrel::test::writeText("empty.txt", "EMPTYMAP\n0 0\n1 0\n1 1\n0 1\n");
  importWithProgram("empty.txt", "EMPTY");
  expectSameFiles("EMPTY", "OUT");
}

// The points layer is copied first and brings entries 3 and 1; entry 2 arrives last, from the
// lines layer. Writing in order of arrival would give 3, 1, 2, so this passes only if the entry
// field decides the order over the whole data base.
TEST(Writing, EntriesFollowTheirEntryFieldAcrossLayers) {
  SKIP_WITHOUT_GDAL_TOOLS();
  kestrel::test::TempDir dir;
  writeGeoJson("points.geojson", feature("\"entry\": 3, \"code\": 150", "Point", "[3, 3]") + "," +
                                     feature("\"entry\": 1, \"code\": 150", "Point", "[1, 1]"));
  writeGeoJson("lines.geojson", feature("\"entry\": 2, \"code\": 10", "LineString", "[[2, 2], [2.5, 2]]"));
  // The VRT file joins the two GeoJSON files into one source with two layers, so that a single
  // ogr2ogr run copies both.
  kestrel::test::writeText("both.vrt",
                              "<OGRVRTDataSource><OGRVRTLayer name='points'><SrcDataSource>points.geojson"
                              "</SrcDataSource></OGRVRTLayer><OGRVRTLayer name='lines'><SrcDataSource>"
                              "lines.geojson</SrcDataSource></OGRVRTLayer></OGRVRTDataSource>");
  CommandRun run = runWithPlugin("ogr2ogr -f KESTREL OUT.NDX both.vrt");
  ASSERT_EQ(run.status, 0) << run.output;
  kestrel::test::StoredDataBase db = kestrel::test::readDataBase("OUT");
  ASSERT_EQ(db.entries.size(), 3u);
  EXPECT_EQ(db.entries[0].positions, (std::vector<Position>{{1, 1}}));
  EXPECT_EQ(db.entries[1].positions, (std::vector<Position>{{2, 2}, {2.5, 2}}));
  EXPECT_EQ(db.entries[2].positions, (std::vector<Position>{{3, 3}}));
  // Without a TITLE option the title is the name of the first layer, filled up with blanks to
  // eight characters.
  EXPECT_EQ(db.title, "points  ");
}

// One feature of each geometry type, none with a code field, so the codes stored can only be
// defaults.
TEST(Writing, DefaultCodesComeFromTheCreationOptions) {
  SKIP_WITHOUT_GDAL_TOOLS();
  kestrel::test::TempDir dir;
  writeGeoJson("plain.geojson",
               feature("", "LineString", "[[0, 0], [1, 1]]") + "," + feature("", "Point", "[2, 2]") + "," +
                   feature("", "MultiPoint", "[[3, 3]]") + "," +
                   feature("", "Polygon", "[[[0, 0], [1, 0], [0, 1], [0, 0]]]"));
  CommandRun run = runWithPlugin(
      "ogr2ogr -f KESTREL OUT.NDX plain.geojson -dsco LINE_CODE=605 -dsco POINT_CODE=250 -dsco MULTIPOINT_CODE=599 "
      "-dsco POLYGON_CODE=450.5");
  ASSERT_EQ(run.status, 0) << run.output;
  // The same features without options show the built-in defaults.
  ASSERT_EQ(runWithPlugin("ogr2ogr -f KESTREL PLAIN.NDX plain.geojson").status, 0);
  std::vector<float> given, plain;
  // The features have no entry field either, so the entries stand in the order of the file and the
  // codes can be compared by place.
  for (const auto& entry : kestrel::test::readDataBase("OUT").entries) given.push_back(entry.record.code);
  for (const auto& entry : kestrel::test::readDataBase("PLAIN").entries) plain.push_back(entry.record.code);
  EXPECT_EQ(given, (std::vector<float>{605, 250, 599, 450.5}));
  EXPECT_EQ(plain, (std::vector<float>{1, 100, 300, 400}));

  // A value that is not a number fails the run instead of falling back to the default code.
  CommandRun wrong = runWithPlugin("ogr2ogr -f KESTREL BAD.NDX plain.geojson -dsco LINE_CODE=abc");
  EXPECT_NE(wrong.status, 0);
  EXPECT_NE(wrong.output.find("the creation option LINE_CODE=abc is not a code"), std::string::npos) << wrong.output;
}

// ogr2ogr stops at the first refused feature; what it wrote before is a
// complete data base with its node file.
TEST(Writing, ARefusedFeatureLeavesAValidDataBaseOfTheOnesBefore) {
  SKIP_WITHOUT_GDAL_TOOLS();
  kestrel::test::TempDir dir;
  std::string withHole = "[[[0, 0], [9, 0], [0, 9], [0, 0]], [[1, 1], [2, 1], [1, 2], [1, 1]]]";
  writeGeoJson("holes.geojson", feature("\"code\": 10", "LineString", "[[0, 0], [4, 0]]") + "," +
                                    feature("\"code\": 400", "Polygon", withHole) + "," +
                                    feature("\"code\": 10", "LineString", "[[5, 5], [6, 6]]"));
  CommandRun run = runWithPlugin("ogr2ogr -f KESTREL OUT.NDX holes.geojson");
  EXPECT_NE(run.status, 0);
  // Named as ogr2ogr names it: "Unable to write feature 1 from layer holes".
  EXPECT_NE(run.output.find("OUT.NDX: layer 'holes', feature 1: a polygon with holes cannot be written"),
            std::string::npos)
      << run.output;
  kestrel::test::StoredDataBase db = kestrel::test::readDataBase("OUT");
  ASSERT_EQ(db.entries.size(), 1u);
  EXPECT_EQ(db.entries[0].positions, (std::vector<Position>{{0, 0}, {4, 0}}));
  EXPECT_EQ(kestrel::test::readNodes("OUT"), (std::vector<NodeRecord>{{0, 0, 1}, {4, 0, 1}}));
  CommandRun info = runWithPlugin("ogrinfo -al -q OUT.NDX");
  EXPECT_EQ(info.status, 0) << info.output;
  EXPECT_EQ(info.output.find("Warning"), std::string::npos) << info.output;
}

// A node file counts at most 32767 nodes and 32767 ends at each: the line
// that would pass either is refused, so the data base written is complete.
TEST(Writing, LineWorkBeyondWhatANodeFileCountsIsRefused) {
  SKIP_WITHOUT_PYTHON_GDAL();
  kestrel::test::TempDir dir;
  CommandRun run = runPython(R"py(
from osgeo import ogr
def write(name, line_of):
    source = ogr.GetDriverByName("KESTREL").CreateDataSource(name)
    layer = source.CreateLayer("lines", geom_type=ogr.wkbLineString)
    for k in range(16384):
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetGeometry(ogr.CreateGeometryFromWkt(line_of(k)))
        if layer.CreateFeature(feature) != 0:
            print("refused", k + 1)
write("MANY.NDX", lambda k: "LINESTRING (%d 0, %d 1)" % (k, k))
write("MEET.NDX", lambda k: "LINESTRING (0 0, %d 1, 0 0)" % k)
)py");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("MANY.NDX: layer 'lines', feature 16383: the node file would hold more nodes than it "
                            "can count (32767)\nrefused 16384\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("MEET.NDX: layer 'lines', feature 16383: more line ends would meet at one position "
                            "than a node file counts (32767)\nrefused 16384\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(kestrel::test::readDataBase("MANY").entries.size(), 16383u);
  EXPECT_EQ(kestrel::test::readNodes("MANY").size(), 32766u);
  EXPECT_EQ(kestrel::test::readNodes("MEET").front().endCount, 32766);
}

TEST(Writing, AFolderThatIsNotThereIsReported) {
  SKIP_WITHOUT_GDAL_TOOLS();
  kestrel::test::TempDir dir;
  writeGeoJson("one.geojson", feature("", "Point", "[1, 1]"));
  CommandRun run = runWithPlugin("ogr2ogr -f KESTREL missing/OUT.NDX one.geojson");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("KESTREL: missing/OUT.NDX: file not found"), std::string::npos) << run.output;
}

TEST(Writing, AnExistingDataBaseIsReplacedOnlyWithOverwrite) {
  SKIP_WITHOUT_GDAL_TOOLS();
  kestrel::test::TempDir dir;
  copySample("examples/harbour.txt");
  copySample("examples/border.txt");
  importWithProgram("harbour.txt", "HARBOUR");
  importWithProgram("border.txt", "BORDER");
  std::string before = fileBytes("HARBOUR.NDX") + fileBytes("HARBOUR.LSF") + fileBytes("HARBOUR.NOD");
  kestrel::test::writeText("NOTES.NDX", "not a data base\n");

  for (const char* target : {"HARBOUR.NDX", "NOTES.NDX"}) {
    CommandRun refused = runWithPlugin(std::string("ogr2ogr -f KESTREL ") + target + " BORDER.NDX");
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.output.find(std::string(target) + ": a data base of that name exists"), std::string::npos)
        << refused.output;
  }
  EXPECT_EQ(fileBytes("HARBOUR.NDX") + fileBytes("HARBOUR.LSF") + fileBytes("HARBOUR.NOD"), before);
  EXPECT_EQ(fileBytes("NOTES.NDX"), "not a data base\n");

  // Opening for update is no change yet: appending features and adding a
  // layer are, and each is refused when ogr2ogr asks for it.
  for (const char* option : {"-append", "-update -nln more_polygons"}) {
    CommandRun refused = runWithPlugin(std::string("ogr2ogr ") + option + " -f KESTREL HARBOUR.NDX BORDER.NDX");
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.output.find("HARBOUR.NDX: a data base is never changed in place"), std::string::npos)
        << refused.output;
  }
  EXPECT_EQ(fileBytes("HARBOUR.NDX") + fileBytes("HARBOUR.LSF") + fileBytes("HARBOUR.NOD"), before);

  CommandRun replaced = runWithPlugin("ogr2ogr -f KESTREL HARBOUR.NDX BORDER.NDX -dsco OVERWRITE=YES");
  ASSERT_EQ(replaced.status, 0) << replaced.output;
  EXPECT_EQ(replaced.output, "");
  expectSameFiles("BORDER", "HARBOUR");
}

}  // namespace
}  // namespace kestrel::gis::testing
