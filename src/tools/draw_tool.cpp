#include "tools/draw_tool.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <memory>
#include <thread>

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include "database/node_file.h"
#include "textio/errors/run_error.h"
#include "tools/map_painter.h"
#include "tools/map_scene.h"
#include "tools/read_only_data_base.h"

namespace kestrel::tools {

namespace {

// Below this many marks a PNG is painted in one piece: threads would cost
// more than they save.
constexpr std::size_t kMarksForThreads = 20000;
constexpr unsigned kMostThreads = 8;
constexpr unsigned kTilesPerThread = 4;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

[[noreturn]] void cannotWrite(const std::string& path, cairo_status_t status) {
  raiseError(kDeviceIOError, "cannot write " + path + ": " + cairo_status_to_string(status));
}

void checkSurface(cairo_surface_t* surface, const std::string& path) {
  if (cairo_status_t status = cairo_surface_status(surface); status != CAIRO_STATUS_SUCCESS) cannotWrite(path, status);
}

std::vector<Position> readNodes(ReadOnlyDataBase& dataBase) {
  std::optional<RandomFile> file = dataBase.openNodes();
  if (!file) raiseError(kFileNotFound, "cannot open " + dataBase.paths().nodes + ": File not found");
  std::int16_t nodeCount = 0;
  std::vector<Position> nodes;
  for (const NodeRecord& node : readNodeFile(*file, nodeCount)) nodes.push_back({node.x, node.y});
  return nodes;
}

unsigned threadsFor(const DrawOptions& options, std::size_t marks) {
  if (marks < kMarksForThreads) return 1;
  unsigned threads = options.threads ? options.threads : std::min(kMostThreads, std::thread::hardware_concurrency());
  return std::max(1u, threads);
}

// Tiles about square, at least `count` of them.
std::vector<Box> tilesOf(int width, int height, unsigned count) {
  auto columns = static_cast<int>(std::clamp(std::lround(std::sqrt(double(count) * width / height)), 1L, long(count)));
  int rows = static_cast<int>((count + unsigned(columns) - 1) / unsigned(columns));
  std::vector<Box> tiles;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      tiles.push_back({double(width * c / columns), double(height * r / rows), double(width * (c + 1) / columns),
                       double(height * (r + 1) / rows)});
    }
  }
  return tiles;
}

// The map layer painted tile by tile on `threads` threads, each tile a
// surface of its own on the picture's pixels: every tile paints the marks
// that reach it, and the marks between tiles are painted by both, each its
// own pixels.
void paintMapInTiles(cairo_surface_t* picture, const MapPainter& painter, unsigned threads, std::size_t marks,
                     Progress& progress) {
  cairo_surface_flush(picture);
  unsigned char* data = cairo_image_surface_get_data(picture);
  int stride = cairo_image_surface_get_stride(picture);
  std::vector<Box> tiles = tilesOf(cairo_image_surface_get_width(picture), cairo_image_surface_get_height(picture),
                                   threads == 1 ? 1 : threads * kTilesPerThread);
  std::atomic<std::size_t> next{0};
  std::atomic<std::uint64_t> painted{0};
  auto work = [&] {
    for (std::size_t i = next++; i < tiles.size(); i = next++) {
      const Box& tile = tiles[i];
      int x = int(tile.minX), y = int(tile.minY);
      Surface surface(cairo_image_surface_create_for_data(data + std::ptrdiff_t(y) * stride + std::ptrdiff_t(x) * 4,
                                                          CAIRO_FORMAT_RGB24, int(tile.maxX) - x, int(tile.maxY) - y,
                                                          stride));
      Context cr(cairo_create(surface.get()));
      cairo_translate(cr.get(), -x, -y);
      painter.paintMap(cr.get(), tile, &painted);
      cairo_surface_flush(surface.get());
    }
  };
  std::vector<std::thread> pool;
  if (threads == 1) {
    work();
  } else {
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    double total = double(marks) * double(tiles.size());
    while (next.load() < tiles.size()) {
      progress.update("tiles painted", double(painted.load()), total);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  for (std::thread& thread : pool) thread.join();
  cairo_surface_mark_dirty(picture);
}

void writePng(const std::string& path, const PictureLayout& layout, const MapPainter& painter, unsigned threads,
              std::size_t marks, Progress& progress) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, layout.width(), layout.height()));
  checkSurface(surface.get(), path);
  {
    Context cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), kBackground.red, kBackground.green, kBackground.blue);
    cairo_paint(cr.get());
  }
  paintMapInTiles(surface.get(), painter, threads, marks, progress);
  Context cr(cairo_create(surface.get()));
  painter.paintDecorations(cr.get());
  progress.clear();
  if (cairo_status_t status = cairo_surface_write_to_png(surface.get(), path.c_str()); status != CAIRO_STATUS_SUCCESS) {
    cannotWrite(path, status);
  }
}

void writeVector(const std::string& path, PictureFormat format, const PictureLayout& layout,
                 const MapPainter& painter) {
  Surface surface(format == PictureFormat::kSvg
                      ? cairo_svg_surface_create(path.c_str(), layout.width(), layout.height())
                      : cairo_pdf_surface_create(path.c_str(), layout.width(), layout.height()));
  checkSurface(surface.get(), path);
  {
    Context cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), kBackground.red, kBackground.green, kBackground.blue);
    cairo_paint(cr.get());
    painter.paintMap(cr.get(), {0, 0, double(layout.width()), double(layout.height())});
    painter.paintDecorations(cr.get());
  }
  cairo_surface_finish(surface.get());
  checkSurface(surface.get(), path);
}

}  // namespace

std::optional<PictureFormat> pictureFormatOf(const std::string& path) {
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "png") return PictureFormat::kPng;
  if (extension == "svg") return PictureFormat::kSvg;
  if (extension == "pdf") return PictureFormat::kPdf;
  return std::nullopt;
}

void drawDataBase(const DrawOptions& options, Progress& progress) {
  std::optional<PictureFormat> format = pictureFormatOf(options.output);
  if (!format) raiseError(kBadFileName, "cannot write " + options.output + ": not a .png, .svg or .pdf name");
  ReadOnlyDataBase dataBase(dataBasePaths(options.dataBase));
  MapScene scene = readScene(dataBase, {options.codes}, progress);
  if (options.nodes) scene.nodes = readNodes(dataBase);
  if (options.border) {
    ReadOnlyDataBase border(dataBasePaths(*options.border));
    scene.border = readMarks(border, {}, nullptr, progress);
  }
  PictureLayout layout(mapFrame(scene.corners, scene.extent ? &*scene.extent : nullptr), options.width);
  MapPainter painter(scene, layout, {options.nodes});
  if (*format == PictureFormat::kPng) {
    std::size_t marks = scene.map.marks.size();
    writePng(options.output, layout, painter, threadsFor(options, marks), marks, progress);
  } else {
    progress.clear();
    writeVector(options.output, *format, layout, painter);
  }
}

}  // namespace kestrel::tools
