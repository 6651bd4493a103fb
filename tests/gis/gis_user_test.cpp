// What a GIS user meets at the edge of the format: the spatial reference in
// a .PRJ file, names the menu opens, titles, what the format changes said
// once a layer, GDAL's virtual file systems, Delete and a full disk.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gis_tools.h"
#include "support/data_base_files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace kestrel::gis::testing {
namespace {

void importSampleMap() {
  copySample("examples/harbour.txt");
  copySample("examples/border.txt");
  importWithProgram("harbour.txt", "HARBOUR");
  importWithProgram("border.txt", "BORDER");
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

void writeGeoJson(const std::string& path, const std::string& features) {
  kestrel::test::writeText(path, "{\"type\": \"FeatureCollection\", \"features\": [" + features + "]}");
}

std::string feature(const std::string& geometry) {
  return "{\"type\": \"Feature\", \"properties\": {}, \"geometry\": " + geometry + "}";
}

TEST(SpatialReference, IsWrittenBesideTheFilesAndKeptByOgr2ogr) {
  SKIP_WITHOUT_GDAL_TOOLS();
  kestrel::test::TempDir dir;
  importSampleMap();
  ASSERT_EQ(runWithPlugin("ogr2ogr -f KESTREL UTM.NDX HARBOUR.NDX -a_srs EPSG:32632").status, 0);
  EXPECT_EQ(fileBytes("UTM.PRJ").rfind("PROJCS[\"WGS 84 / UTM zone 32N\"", 0), 0u) << fileBytes("UTM.PRJ");
  for (const char* extension : {".NDX", ".LSF", ".NOD"}) {
    EXPECT_EQ(fileBytes(std::string("UTM") + extension), fileBytes(std::string("HARBOUR") + extension));
  }
  CommandRun info = runWithPlugin("ogrinfo -so UTM.NDX lines nodes");
  EXPECT_EQ(occurrences(info.output, "PROJCRS[\"WGS 84 / UTM zone 32N\""), 2u) << info.output;

  // Through a GeoPackage and back: the same four files.
  ASSERT_EQ(runWithPlugin("ogr2ogr -f GPKG utm.gpkg UTM.NDX").status, 0);
  ASSERT_EQ(runWithPlugin("ogr2ogr -f KESTREL BACK.NDX utm.gpkg").status, 0);
  for (const char* extension : {".NDX", ".LSF", ".NOD", ".PRJ"}) {
    EXPECT_EQ(fileBytes(std::string("BACK") + extension), fileBytes(std::string("UTM") + extension)) << extension;
  }
  // Reprojected: the positions move and the reference is the new one.
  ASSERT_EQ(runWithPlugin("ogr2ogr -f KESTREL LONLAT.NDX UTM.NDX -t_srs EPSG:4326").status, 0);
  EXPECT_EQ(fileBytes("LONLAT.PRJ").rfind("GEOGCS[\"WGS 84\"", 0), 0u) << fileBytes("LONLAT.PRJ");
  EXPECT_NE(fileBytes("LONLAT.LSF"), fileBytes("UTM.LSF"));
  // A data base without one gets none.
  ASSERT_EQ(runWithPlugin("ogr2ogr -f GPKG plain.gpkg HARBOUR.NDX").status, 0);
  ASSERT_EQ(runWithPlugin("ogr2ogr -f KESTREL PLAIN.NDX plain.gpkg").status, 0);
  EXPECT_FALSE(std::filesystem::exists("PLAIN.PRJ"));
}

// The menu opens NAME.NDX, .LSF and .NOD: whatever case the path gives the
// extension, the driver writes those names, says so, and opens them again by
// the path given.
TEST(Names, ADataBaseWrittenByThePathOfItsIndexFileOpensInTheMenuByItsBaseName) {
  SKIP_WITHOUT_GDAL_TOOLS();
  kestrel::test::TempDir dir;
  importSampleMap();
  CommandRun run = runWithPlugin("ogr2ogr -f KESTREL roads.ndx HARBOUR.NDX lines");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("roads.ndx: written as roads.NDX, the name by which the menu and the tools open it"),
            std::string::npos)
      << run.output;
  for (const char* path : {"roads.NDX", "roads.LSF", "roads.NOD"}) EXPECT_TRUE(std::filesystem::exists(path)) << path;
  EXPECT_FALSE(std::filesystem::exists("roads.ndx"));
  kestrel::test::ScriptRun select = kestrel::test::runScript("1\nroads\nCOAST\n20\n0\n8\n");
  ASSERT_EQ(select.status, 0) << select.transcript;
  EXPECT_EQ(kestrel::test::readDataBase("COAST").entries.size(), 1u);
  CommandRun again = runWithPlugin("ogrinfo -so roads.ndx lines");
  EXPECT_NE(again.output.find("Feature Count: 5"), std::string::npos) << again.output;
}

// Only the classes a data base holds are layers: the border's first layer is
// its polygon, which -clipsrc takes without -clipsrclayer.
TEST(Layers, ABorderDataBaseIsAClipSourceAsItIs) {
  SKIP_WITHOUT_GDAL_TOOLS();
  kestrel::test::TempDir dir;
  importSampleMap();
  CommandRun run = runWithPlugin("ogr2ogr -f GPKG clipped.gpkg HARBOUR.NDX lines -clipsrc BORDER.NDX");
  ASSERT_EQ(run.status, 0) << run.output;
  CommandRun info = runWithPlugin("ogrinfo -so clipped.gpkg lines");
  EXPECT_NE(info.output.find("Feature Count: 4"), std::string::npos) << info.output;
}

TEST(Titles, GivenOnesArePaddedWithBlanksAndLongOnesCutWithAWarning) {
  SKIP_WITHOUT_GDAL_TOOLS();
  kestrel::test::TempDir dir;
  importSampleMap();
  ASSERT_EQ(runWithPlugin("ogr2ogr -f KESTREL SHORT.NDX BORDER.NDX -dsco TITLE=TEXAS").status, 0);
  EXPECT_EQ(kestrel::test::readDataBase("SHORT").title, "TEXAS   ");
  CommandRun cut = runWithPlugin("ogr2ogr -f KESTREL LONG.NDX BORDER.NDX -dsco TITLE=TEXASSTATE");
  EXPECT_EQ(kestrel::test::readDataBase("LONG").title, "TEXASSTA");
  EXPECT_EQ(occurrences(cut.output, "LONG.NDX: the title 'TEXASSTATE' is cut to its first 8 characters"), 1u)
      << cut.output;
}

// Null and empty geometries become no entry (an entry without positions of
// line-work would take its ends from the records beside it); z values,
// features of several parts and holes dropped with HOLES=OUTER are each said
// once for the layer, with a count.
TEST(Writing, WhatTheFormatChangesIsSaidOnceALayerWithACount) {
  SKIP_WITHOUT_GDAL_TOOLS();
  kestrel::test::TempDir dir;
  writeGeoJson("mixed.geojson",
               feature("null") + "," + feature("{\"type\": \"LineString\", \"coordinates\": [[0, 0], [10, 0]]}") +
                   "," + feature("{\"type\": \"LineString\", \"coordinates\": []}") + "," +
                   feature("{\"type\": \"LineString\", \"coordinates\": [[10, 0, 5], [20, 20, 6]]}") + "," +
                   feature("{\"type\": \"LineString\", \"coordinates\": [[20, 20, 1], [30, 30, 2]]}") + "," +
                   feature("{\"type\": \"MultiLineString\", \"coordinates\": [[[30, 30], [40, 40]], [[40, 40], "
                           "[50, 40]]]}") +
                   "," +
                   feature("{\"type\": \"Polygon\", \"coordinates\": [[[0, 50], [9, 50], [0, 59], [0, 50]], [[1, 51], "
                           "[2, 51], [1, 52], [1, 51]]]}"));
  CommandRun run = runWithPlugin("ogr2ogr -f KESTREL OUT.NDX mixed.geojson -dsco HOLES=OUTER");
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* said : {
           "layer 'mixed': 2 features without a geometry (null or empty) are passed over",
           "layer 'mixed': 2 features lose their z or m values",
           "layer 'mixed': 1 features of several parts are written as 2 entries",
           "layer 'mixed': 1 polygons with holes are written as their outer ring",
       }) {
    EXPECT_EQ(occurrences(run.output, said), 1u) << said << "\n" << run.output;
  }
  kestrel::test::StoredDataBase db = kestrel::test::readDataBase("OUT");
  ASSERT_EQ(db.entries.size(), 6u);
  EXPECT_EQ(db.entries[5].positions, (std::vector<Position>{{0, 50}, {9, 50}, {0, 59}, {0, 50}}));
  // Every end on the node file is an end of a line written.
  EXPECT_EQ(kestrel::test::readNodes("OUT"),
            (std::vector<NodeRecord>{{0, 0, 1}, {10, 0, 2}, {20, 20, 2}, {30, 30, 2}, {40, 40, 2}, {50, 40, 1},
                                     {0, 50, 2}}));
}

// GDAL's virtual file systems: a data base in memory written, read and
// deleted from Python, one in a zip archive and one behind a URL read.
TEST(VirtualFiles, InMemoryInAnArchiveAndBehindAUrl) {
  SKIP_WITHOUT_PYTHON_GDAL();
  kestrel::test::TempDir dir;
  importSampleMap();
  CommandRun run = runPython(R"py(
import http.server, os, threading, zipfile
from osgeo import gdal
gdal.UseExceptions()
def layers(path):
    dataset = gdal.OpenEx(path, gdal.OF_VECTOR)
    return [(dataset.GetLayer(i).GetName(), dataset.GetLayer(i).GetFeatureCount()) for i in range(dataset.GetLayerCount())]
def vsi_bytes(path):
    f = gdal.VSIFOpenL(path, "rb")
    gdal.VSIFSeekL(f, 0, 2)
    size = gdal.VSIFTellL(f)
    gdal.VSIFSeekL(f, 0, 0)
    data = gdal.VSIFReadL(1, size, f)
    gdal.VSIFCloseL(f)
    return data
local = layers("HARBOUR.NDX")
gdal.VectorTranslate("/vsimem/maps/COPY.NDX", "HARBOUR.NDX", format="KESTREL")
print("memory", layers("/vsimem/maps/COPY.NDX") == local)
print("bytes", all(vsi_bytes("/vsimem/maps/COPY" + e) == open("HARBOUR" + e, "rb").read() for e in (".NDX", ".LSF", ".NOD")))
gdal.GetDriverByName("KESTREL").Delete("/vsimem/maps/COPY.NDX")
print("deleted", [gdal.VSIStatL("/vsimem/maps/COPY" + e) for e in (".NDX", ".LSF", ".NOD")])
with zipfile.ZipFile("maps.zip", "w") as archive:
    for e in (".NDX", ".LSF", ".NOD"):
        archive.write("HARBOUR" + e)
print("zip", layers("/vsizip/maps.zip/HARBOUR.NDX") == local)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), http.server.SimpleHTTPRequestHandler)
threading.Thread(target=server.serve_forever, daemon=True).start()
print("url", layers("/vsicurl/http://127.0.0.1:%d/HARBOUR.NDX" % server.server_address[1]) == local)
server.shutdown()
)py");
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* said : {"memory True\n", "bytes True\n", "deleted [None, None, None]\n", "zip True\n",
                           "url True\n"}) {
    EXPECT_NE(run.output.find(said), std::string::npos) << said << "\n" << run.output;
  }
}

TEST(Delete, RemovesTheFilesOfADataBaseOrSaysWhyNot) {
  SKIP_WITHOUT_PYTHON_GDAL();
  kestrel::test::TempDir dir;
  importSampleMap();
  kestrel::test::writeText("HARBOUR.PRJ", "GEOGCS[\"WGS 84\"]");
  int writing = ::open("BORDER.LSF", O_WRONLY);  // as a run writing BORDER holds it
  ASSERT_EQ(::flock(writing, LOCK_EX), 0);
  CommandRun run = runPython(R"py(
from osgeo import gdal
driver = gdal.GetDriverByName("KESTREL")
print("deleted", driver.Delete("HARBOUR.NDX"))
print("missing", driver.Delete("MISSING.NDX"))
print("written", driver.Delete("BORDER.NDX"))
)py");
  ::close(writing);
  EXPECT_NE(run.output.find("deleted 0\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("MISSING.NDX: not deleted: no data base there"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("BORDER.LSF: not deleted: another run is writing this data base"), std::string::npos)
      << run.output;
  EXPECT_TRUE(std::filesystem::exists("BORDER.LSF"));
  for (const char* path : {"HARBOUR.NDX", "HARBOUR.LSF", "HARBOUR.NOD", "HARBOUR.PRJ"}) {
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
  }
  EXPECT_TRUE(std::filesystem::exists("BORDER.NDX"));
}

// The data base is written when ogr2ogr closes it: a write that fails there
// fails the run, and leaves no files that look like a data base.
TEST(DiskFull, ALastWriteThatFailsFailsOgr2ogrAndLeavesNoDataBase) {
  SKIP_WITHOUT_GDAL_TOOLS();
  kestrel::test::TempDir dir;
  std::string lines;
  for (int k = 0; k < 400; ++k) {
    if (k) lines += ',';
    lines += feature("{\"type\": \"LineString\", \"coordinates\": [[" + std::to_string(k) + ", 0], [" +
                                      std::to_string(k) + ", 1], [" + std::to_string(k) + ", 2]]}");
  }
  writeGeoJson("lines.geojson", lines);
  // 8 blocks of 512 bytes: the coordinate file passes it.
  CommandRun run = runWithPlugin("trap '' XFSZ; ulimit -f 8; ogr2ogr -f KESTREL OUT.NDX lines.geojson");
  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("disk full or file size limit reached"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("OUT.NDX: the data base could not be written whole: its files are removed"),
            std::string::npos)
      << run.output;
  for (const char* path : {"OUT.NDX", "OUT.LSF", "OUT.NOD"}) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  ASSERT_EQ(runWithPlugin("ogr2ogr -f KESTREL OUT.NDX lines.geojson").status, 0);
  EXPECT_EQ(kestrel::test::readDataBase("OUT").entries.size(), 400u);
}

}  // namespace
}  // namespace kestrel::gis::testing
