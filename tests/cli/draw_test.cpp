// kestrel draw on the sample map: a PNG whose pixels show the road, the
// basin and the background in their colours, an SVG with a path for each
// line entry, a PDF that pdftoppm renders; the frame, the texts and the
// markers as chosen; the raster painter's picture beside cairo's, and the
// same on any number of threads.
#include <gtest/gtest.h>

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <random>
#include <regex>

#include "picture_fixtures.h"
#include "support/data_base_files.h"
#include "support/temp_dir.h"
#include "cli_fixtures.h"
#include "picture/cairo_handles.h"
#include "picture/draw_picture.h"
#include "picture/map_scene.h"
#include "picture/mark_style.h"
#include "picture/picture_layout.h"

namespace kestrel::cli {

using namespace kestrel::picture;
namespace {

using test::contains;
using test::runInProcess;
using test::commandOutput;
using test::near;
using test::Png;
using test::Rgb;
using test::rgb;
using test::shown;

// Where a position of the sample map lands in a picture `width` wide.
struct SampleLayout {
  explicit SampleLayout(int width) : layout({0, 0, 120, 90}, width) {}
  std::pair<double, double> pixel(double x, double y) const { return {layout.pixelX(x), layout.pixelY(y)}; }
  PictureLayout layout;
};

// The sample map's roads, coast, river and basin. The basin's code takes
// the palette's fifth colour: it took the seventh while colours went by the
// codes' places among those drawn (410 the seventh of nine).
const Colour kRoad = codeColour(10), kCoast = codeColour(20), kRiver = codeColour(30), kBasin = codeColour(410);

TEST(Draw, APngOfTheSampleMapShowsRoadBasinAndBackgroundInTheirColours) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  for (int width : {1024, 333}) {
    std::string name = "harbour-" + std::to_string(width) + ".png";
    std::vector<std::string> arguments{"draw", "HARBOUR", name};
    if (width != 1024) arguments.insert(arguments.end(), {"--width", std::to_string(width)});
    test::ProgramRun run = runInProcess(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    Png png(name);
    ASSERT_TRUE(png.valid());
    EXPECT_EQ(png.width(), width);
    SampleLayout sample(width);
    EXPECT_EQ(png.height(), sample.layout.height());
    EXPECT_GT(png.height(), width * 90 / 120);  // the map, y upwards, with the bands above and below

    auto [roadX, roadY] = sample.pixel(25, 10);      // the middle of the first road's first stretch
    auto [basinX, basinY] = sample.pixel(85, 45);    // inside the basin
    auto [emptyX, emptyY] = sample.pixel(20, 80);    // nothing there
    EXPECT_TRUE(near(png.at(basinX, basinY), rgb(kBasin, kAreaOpacity))) << shown(png.at(basinX, basinY));
    // Lines of two pixels and more cover their middle whole; a line of one
    // pixel between two rows tints both.
    Rgb road = png.at(roadX, roadY);
    if (width == 1024) {
      EXPECT_TRUE(near(road, rgb(kRoad))) << shown(road);
    } else {
      EXPECT_GT(road[0] - road[1], 40) << shown(road);
    }
    EXPECT_EQ(png.at(emptyX, emptyY), rgb(kBackground));
    EXPECT_EQ(png.at(1, 1), rgb(kBackground));
    // y upwards: the road at y 10 lies below the coast's end at y 80.
    EXPECT_GT(roadY, sample.pixel(120, 80).second);
  }
}

TEST(Draw, CodesBorderAndNodesChangeWhatIsDrawn) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  SampleLayout sample(1024);
  ASSERT_EQ(runInProcess({"draw", "HARBOUR", "roads.png", "--codes", "10,20"}).status, 0);
  Png roads("roads.png");
  auto [basinX, basinY] = sample.pixel(85, 45);
  auto [roadX, roadY] = sample.pixel(25, 10);
  EXPECT_EQ(roads.at(basinX, basinY), rgb(kBackground));
  EXPECT_TRUE(near(roads.at(roadX, roadY), rgb(kRoad)));

  ASSERT_EQ(runInProcess({"draw", "HARBOUR", "nodes.png", "--nodes", "--border", "BORDER"}).status, 0);
  Png nodes("nodes.png");
  auto [endX, endY] = sample.pixel(10, 10);  // a road's end, a node
  EXPECT_EQ(nodes.at(endX, endY), rgb(kBackground)) << shown(nodes.at(endX, endY));
  int dark = 0;  // along the border's western edge, dashed
  for (double y = 10; y <= 60; y += 0.5) {
    auto [x, py] = sample.pixel(5, y);
    if (nodes.at(x, py)[0] < 80) ++dark;
  }
  EXPECT_GT(dark, 40);
}

// The stroke colours of the SVG's paths, in percent.
std::vector<std::array<double, 3>> pathStrokes(const std::string& svg) {
  int status = 0;
  std::string styles =
      commandOutput("xmllint --xpath \"//*[local-name()='path']/@style\" " + svg + " 2>/dev/null", &status);
  std::vector<std::array<double, 3>> strokes;
  std::regex stroke(R"(stroke:rgb\(([0-9.]+)%,([0-9.]+)%,([0-9.]+)%\))");
  for (auto it = std::sregex_iterator(styles.begin(), styles.end(), stroke); it != std::sregex_iterator(); ++it) {
    strokes.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3])});
  }
  return strokes;
}

int pathsOf(const std::vector<std::array<double, 3>>& strokes, Colour colour) {
  int count = 0;
  for (const auto& s : strokes) {
    if (std::fabs(s[0] - 100 * colour.red) < 0.5 && std::fabs(s[1] - 100 * colour.green) < 0.5 &&
        std::fabs(s[2] - 100 * colour.blue) < 0.5) {
      ++count;
    }
  }
  return count;
}

TEST(Draw, AnSvgAnXmlParserReadsHasAPathForEachLineEntry) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  ASSERT_EQ(runInProcess({"draw", "HARBOUR", "harbour.svg"}).status, 0);
  int status = -1;
  commandOutput("xmllint --noout harbour.svg 2>&1", &status);
  EXPECT_EQ(status, 0);
  std::vector<std::array<double, 3>> strokes = pathStrokes("harbour.svg");
  EXPECT_EQ(pathsOf(strokes, kRoad), 3);   // three roads
  EXPECT_EQ(pathsOf(strokes, kCoast), 1);  // the coast
  EXPECT_EQ(pathsOf(strokes, kRiver), 1);  // the river
  EXPECT_EQ(pathsOf(strokes, kBasin), 1);  // the basin's outline
}

TEST(Draw, APdfRendersWithPdftoppm) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  ASSERT_EQ(runInProcess({"draw", "HARBOUR", "harbour.PDF"}).status, 0);
  int status = -1;
  commandOutput("pdftoppm -png -r 72 -singlefile harbour.PDF page 2>&1", &status);
  ASSERT_EQ(status, 0);
  Png page("page.png");
  ASSERT_TRUE(page.valid());
  EXPECT_EQ(page.width(), 1024);
  SampleLayout sample(1024);
  auto [roadX, roadY] = sample.pixel(25, 10);
  EXPECT_TRUE(near(page.at(roadX, roadY), rgb(kRoad), 12)) << shown(page.at(roadX, roadY));
}

// A scene of many marks of every kind at places of any fraction: lines,
// polygons closed and open, symbols and texts, short and long, some reaching
// far outside the sheet.
void writeBusy(const std::string& base) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> code(0, 720), count(1, 9);
  std::uniform_real_distribution<float> x(-5, 205), y(-5, 105), step(-8, 8), far(-1e6f, 1e6f);
  kestrel::test::TestDataBase db;
  db.corners = {{{0, 0}, {200, 0}, {200, 100}, {0, 100}}};
  for (int k = 0; k < 3000; ++k) {
    kestrel::test::TestEntry entry;
    entry.code = float(code(random));
    int n = count(random);
    Position at{x(random), y(random)};
    for (int j = 0; j < n; ++j) {
      entry.positions.push_back(at);
      at = k % 97 == 0 ? Position{far(random), far(random)} : Position{at.x + step(random), at.y + step(random)};
    }
    if (k % 3 == 0 && n > 2) entry.positions.push_back(entry.positions.front());  // a closed ring
    entry.valueA = float(k % 9);
    db.entries.push_back(entry);
  }
  kestrel::test::writeDataBase(base, db);
}

// How two pictures of the same size differ: the largest difference in any
// channel of any pixel, and the share of the pixels whose largest exceeds
// each of a few tolerances.
struct Difference {
  int largest = 0;
  double past1 = 0, past8 = 0, past32 = 0;
};

Difference differenceOf(const Png& a, const Png& b) {
  Difference d;
  int past[3] = {0, 0, 0};
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      Rgb p = a.at(x, y), q = b.at(x, y);
      int most = 0;
      for (int i = 0; i < 3; ++i) most = std::max(most, std::abs(p[i] - q[i]));
      d.largest = std::max(d.largest, most);
      past[0] += most > 1, past[1] += most > 8, past[2] += most > 32;
    }
  }
  double pixels = double(a.width()) * a.height();
  d.past1 = past[0] / pixels, d.past8 = past[1] / pixels, d.past32 = past[2] / pixels;
  return d;
}

std::ostream& operator<<(std::ostream& out, const Difference& d) {
  return out << "largest " << d.largest << ", pixels past 1: " << 100 * d.past1 << "%, past 8: " << 100 * d.past8
             << "%, past 32: " << 100 * d.past32 << "%";
}

Png drawn(DrawOptions options, const std::string& output) {
  options.output = output;
  NoProgress none;
  drawDataBase(options, none);
  return Png(output);
}

TEST(Draw, ThePngOfTheSampleMapIsThePictureCairoDraws) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  for (int width : {1024, 200}) {
    DrawOptions options;
    options.dataBase = "HARBOUR";
    options.width = width;
    Png raster = drawn(options, "raster.png");
    options.cairoMarks = true;
    Png cairo = drawn(options, "cairo.png");
    ASSERT_EQ(raster.height(), cairo.height());
    Difference d = differenceOf(raster, cairo);
    std::cout << "the sample map at " << width << " pixels: " << d << "\n";
    EXPECT_LT(d.past8, 0.005) << width << ": " << d;
    EXPECT_LT(d.past32, 0.0005) << width << ": " << d;
  }
}

TEST(Draw, ThePictureIsTheSameOnAnyNumberOfThreads) {
  kestrel::test::TempDir dir;
  writeBusy("BUSY");
  DrawOptions options;
  options.dataBase = "BUSY";
  options.threads = 1;
  Png one = drawn(options, "one.png");
  for (int threads : {2, 5}) {
    options.threads = threads;
    Png many = drawn(options, "many.png");
    ASSERT_EQ(many.height(), one.height());
    EXPECT_EQ(differenceOf(one, many).largest, 0) << threads << " threads";
  }
}

// A cairo image surface holds at most 32767 rows: a PNG of a tall, thin map
// is narrowed to fit at every width draw takes, its proportions kept. Where a
// map fits, the picture is the one it is without the limit.
TEST(Draw, ATallMapFitsAPictureOfPixelsAtEveryWidth) {
  const Box tall{0, 0, 1, 100};
  for (int width : {64, 1024, 7900, 8000, 16384}) {
    SCOPED_TRACE(width);
    PictureLayout png(tall, width, std::nullopt, 32767);
    EXPECT_EQ(png.width(), width);
    EXPECT_LE(png.height(), 32767);
    Box area = png.mapArea();
    EXPECT_LE(area.maxY, png.height());
    EXPECT_NEAR(area.height() / area.width(), 100, 1e-9);
  }
  for (const Box& frame : {Box{0, 0, 120, 90}, tall}) {
    PictureLayout limited(frame, 1024, std::nullopt, 32767), unlimited(frame, 1024);
    EXPECT_EQ(limited.height(), unlimited.height());
    EXPECT_EQ(limited.scale(), unlimited.scale());
  }
}

// Entries whose records overlap an earlier entry's are left out, so that no
// record is read twice and the memory stays bounded by the files' size.
TEST(Draw, OverlappingEntriesAreLeftOutAndCostNoMemory) {
  kestrel::test::TempDir dir;
  kestrel::test::TestDataBase db;
  for (int k = 0; k < 50; ++k) db.entries.push_back({10, {{1, 1}, {2, 2}}, 0, 0, true, 6, 7});
  kestrel::test::writeDataBase("SAME", db);
  DataBase same(dataBasePathsOf("SAME"), FileAccess::kReadOnly);
  NoProgress none;
  MarkSet marks = readMarks(same, {}, nullptr, none);
  EXPECT_EQ(marks.marks.size(), 1u);
  EXPECT_EQ(marks.points.size(), 2u);
  EXPECT_EQ(marks.damagedEntries, 49u);
  test::ProgramRun run = runInProcess({"draw", "SAME", "same.png"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "kestrel draw: 49 damaged entries left out (see kestrel check)\n");
}

}  // namespace
}  // namespace kestrel::cli
