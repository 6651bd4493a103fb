// kestrel draw on the sample map: a PNG whose pixels show the road, the
// basin and the background in their colours, an SVG with a path for each
// line entry, a PDF that pdftoppm renders; painted on threads or with
// symbols laid as small pictures, the same picture.
#include <gtest/gtest.h>

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <regex>

#include "support/data_base_files.h"
#include "support/temp_dir.h"
#include "tool_fixtures.h"
#include "tools/cairo_handles.h"
#include "tools/draw_tool.h"
#include "tools/map_painter.h"
#include "tools/map_scene.h"
#include "tools/picture_layout.h"

namespace kestrel::tools {
namespace {

using test::contains;
using test::runInProcess;
using Rgb = std::array<int, 3>;

class Png {
 public:
  explicit Png(const std::string& path) : surface_(cairo_image_surface_create_from_png(path.c_str())) {
    cairo_surface_flush(surface_.get());
  }
  bool valid() const { return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_.get()); }
  int height() const { return cairo_image_surface_get_height(surface_.get()); }
  Rgb at(double x, double y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface_.get());
    int stride = cairo_image_surface_get_stride(surface_.get());
    std::uint32_t pixel;
    std::memcpy(&pixel, data + int(y) * stride + int(x) * 4, 4);
    return {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
  }

 private:
  Surface surface_;
};

Rgb rgb(Colour c, double alpha = 1) {
  auto channel = [alpha](double value) { return int(std::lround(255 * (alpha * value + (1 - alpha)))); };
  return {channel(c.red), channel(c.green), channel(c.blue)};
}

bool near(const Rgb& a, const Rgb& b, int tolerance = 2) {
  for (int i = 0; i < 3; ++i) {
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  }
  return true;
}

std::string shown(const Rgb& c) {
  return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

// Where a position of the sample map lands in a picture `width` wide.
struct SampleLayout {
  explicit SampleLayout(int width) : layout({0, 0, 120, 90}, width) {}
  std::pair<double, double> pixel(double x, double y) const { return {layout.pixelX(x), layout.pixelY(y)}; }
  PictureLayout layout;
};

// The styles of the sample map's codes, ascending: 10 20 30 150 210 310 410 510 520.
constexpr std::uint16_t kRoad = 0, kCoast = 1, kRiver = 2, kBasin = 6;

TEST(Draw, APngOfTheSampleMapShowsRoadBasinAndBackgroundInTheirColours) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  for (int width : {1024, 333}) {
    std::string name = "harbour-" + std::to_string(width) + ".png";
    std::vector<std::string> arguments{"draw", "HARBOUR", name};
    if (width != 1024) arguments.insert(arguments.end(), {"--width", std::to_string(width)});
    test::ToolRun run = runInProcess(arguments);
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
    EXPECT_TRUE(near(png.at(basinX, basinY), rgb(styleColour(kBasin), kAreaOpacity))) << shown(png.at(basinX, basinY));
    // Lines of two pixels and more cover their middle whole; a line of one
    // pixel between two rows tints both.
    Rgb road = png.at(roadX, roadY);
    if (width == 1024) {
      EXPECT_TRUE(near(road, rgb(styleColour(kRoad)))) << shown(road);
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
  EXPECT_TRUE(near(roads.at(roadX, roadY), rgb(styleColour(kRoad))));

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

std::string commandOutput(const std::string& command, int* status) {
  std::string text;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) text.append(buffer, n);
  int raw = pclose(pipe.release());
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return text;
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
  EXPECT_EQ(pathsOf(strokes, styleColour(kRoad)), 3);   // three roads
  EXPECT_EQ(pathsOf(strokes, styleColour(kCoast)), 1);  // the coast
  EXPECT_EQ(pathsOf(strokes, styleColour(kRiver)), 1);  // the river
  EXPECT_EQ(pathsOf(strokes, styleColour(kBasin)), 1);  // the basin's outline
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
  EXPECT_TRUE(near(page.at(roadX, roadY), rgb(styleColour(kRoad)), 12)) << shown(page.at(roadX, roadY));
}

// A scene of many marks of every kind, for the pictures painted two ways.
void writeBusy(const std::string& base) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> code(0, 720), count(1, 9), grid(0, 200);
  kestrel::test::TestDataBase db;
  db.corners = {{{0, 0}, {200, 0}, {200, 100}, {0, 100}}};
  for (int k = 0; k < 3000; ++k) {
    kestrel::test::TestEntry entry;
    entry.code = float(code(random));
    int n = count(random);
    for (int j = 0; j < n; ++j) entry.positions.push_back({grid(random) * 1.0f, grid(random) * 0.5f});
    entry.valueA = float(k % 9);
    db.entries.push_back(entry);
  }
  kestrel::test::writeDataBase(base, db);
}

struct Difference {
  int largest = 0;       // in any channel of any pixel
  double sharePast1 = 0;  // of the pixels that differ by more than 1
};

Difference differenceOf(const Png& a, const Png& b) {
  Difference d;
  int past1 = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      Rgb p = a.at(x, y), q = b.at(x, y);
      int most = 0;
      for (int i = 0; i < 3; ++i) most = std::max(most, std::abs(p[i] - q[i]));
      d.largest = std::max(d.largest, most);
      past1 += most > 1;
    }
  }
  d.sharePast1 = double(past1) / (double(a.width()) * a.height());
  return d;
}

TEST(Draw, MarksPaintedOnThreadsGiveThePictureOfOneThread) {
  kestrel::test::TempDir dir;
  writeBusy("BUSY");
  DrawOptions options;
  options.dataBase = "BUSY";
  options.output = "one.png";
  options.threads = 1;
  Progress none(nullptr, "");
  drawDataBase(options, none);
  Png one("one.png");
  for (unsigned threads : {2u, 5u}) {
    options.output = "many.png";
    options.threads = threads;
    drawDataBase(options, none);
    Png many("many.png");
    ASSERT_EQ(many.height(), one.height());
    // Each layer's pixels are rounded to 8 bits before they are laid.
    Difference d = differenceOf(one, many);
    EXPECT_LE(d.largest, 4) << threads << " threads";
    EXPECT_LT(d.sharePast1, 0.01) << threads << " threads";
  }
}

// The scene's marks painted by the painter on a white picture of pixels.
void paintScene(const MapScene& scene, const PictureLayout& layout, PaintOptions options, const std::string& path) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, layout.width(), layout.height()));
  Context cr(cairo_create(surface.get()));
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  MapPainter painter(scene, layout, options);
  painter.paintMarks(cr.get(), 0, painter.markCount());
  cairo_surface_write_to_png(surface.get(), path.c_str());
}

TEST(Draw, SymbolsLaidAsSmallPicturesLookAsSymbolsDrawnOneByOne) {
  kestrel::test::TempDir dir;
  writeBusy("BUSY");
  ReadOnlyDataBase dataBase(dataBasePaths("BUSY"));
  Progress none(nullptr, "");
  std::vector<float> symbols;  // the codes of single positions and position sets
  for (int code = 100; code <= 399; ++code) symbols.push_back(float(code));
  MapScene scene = readScene(dataBase, {symbols}, none);
  ASSERT_GT(scene.map.marks.size(), 100u);
  PictureLayout layout(mapFrame(scene.corners, nullptr), 800);
  paintScene(scene, layout, {false, false}, "drawn.png");
  paintScene(scene, layout, {false, true}, "laid.png");
  Difference d = differenceOf(Png("drawn.png"), Png("laid.png"));
  EXPECT_LE(d.largest, 2);
  EXPECT_LT(d.sharePast1, 0.01);
}

// A cairo image surface holds at most 32767 rows: a PNG of a tall, thin map
// is narrowed to fit at every width draw takes, its proportions kept. Where a
// map fits, the picture is the one it is without the limit.
TEST(Draw, ATallMapFitsAPictureOfPixelsAtEveryWidth) {
  const Box tall{0, 0, 1, 100};
  for (int width : {64, 1024, 7900, 8000, 16384}) {
    SCOPED_TRACE(width);
    PictureLayout png(tall, width, 32767);
    EXPECT_EQ(png.width(), width);
    EXPECT_LE(png.height(), 32767);
    Box area = png.mapArea();
    EXPECT_LE(area.maxY, png.height());
    EXPECT_NEAR(area.height() / area.width(), 100, 1e-9);
  }
  for (const Box& frame : {Box{0, 0, 120, 90}, tall}) {
    PictureLayout limited(frame, 1024, 32767), unlimited(frame, 1024);
    EXPECT_EQ(limited.height(), unlimited.height());
    EXPECT_EQ(limited.scale(), unlimited.scale());
  }
}

TEST(Draw, OverlappingEntriesAreRefusedBeforeTheyCostMemory) {
  kestrel::test::TempDir dir;
  kestrel::test::TestDataBase db;
  for (int k = 0; k < 50; ++k) db.entries.push_back({10, {{1, 1}, {2, 2}}, 0, 0, true, 6, 7});
  kestrel::test::writeDataBase("SAME", db);
  test::ToolRun run = runInProcess({"draw", "SAME", "same.png"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "kestrel draw: the entries of SAME claim more positions than SAME.LSF holds; see kestrel check\n");
  EXPECT_FALSE(std::filesystem::exists("same.png"));
}

}  // namespace
}  // namespace kestrel::tools
