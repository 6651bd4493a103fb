#include "tools/draw_tool.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include "database/node_file.h"
#include "textio/errors/run_error.h"
#include "tools/cairo_handles.h"
#include "tools/map_painter.h"
#include "tools/map_scene.h"
#include "tools/picture_file.h"
#include "tools/read_only_data_base.h"

namespace kestrel::tools {

namespace {

// Below this many marks a PNG is painted in one piece: threads would cost
// more than they save.
constexpr std::size_t kMarksForThreads = 20000;
constexpr unsigned kMostThreads = 8;
// The layers of the threads together take at most this much memory.
constexpr double kLayerBytes = 512.0 * 1024 * 1024;
// The most rows a cairo image surface holds.
constexpr int kMostImageRows = 32767;

// The files of the data base and of the border: those a picture is drawn from.
std::vector<std::string> picturedFiles(const DrawOptions& options) {
  std::vector<std::string> files;
  for (const std::string* name : {&options.dataBase, options.border ? &*options.border : nullptr}) {
    if (name == nullptr) continue;
    DataBasePaths paths = dataBasePaths(*name);
    files.insert(files.end(), {paths.index, paths.coordinates, paths.nodes});
  }
  return files;
}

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

unsigned threadsFor(const DrawOptions& options, const PictureLayout& layout, std::size_t marks) {
  if (options.threads == 0 && marks < kMarksForThreads) return 1;
  unsigned threads = options.threads ? options.threads : std::min(kMostThreads, std::thread::hardware_concurrency());
  double layerBytes = 4.0 * layout.width() * layout.height();
  auto affordable = static_cast<unsigned>(std::max(1.0, kLayerBytes / layerBytes));
  return std::clamp(threads, 1u, affordable);
}

// What painting a mark costs, about: a symbol is laid as a small picture,
// line-work is drawn anew, a polygon is filled and outlined.
double paintCost(const Mark& mark) {
  switch (mark.kind) {
    case MarkKind::kArea: return 4;
    case MarkKind::kUnclassed:
    case MarkKind::kLine: return 2;
    case MarkKind::kPositionSet: return 0.3 * mark.pointCount;
    case MarkKind::kMarker: return 0.4;
    case MarkKind::kText: return 0.8;
  }
  return 1;
}

// Where the marks are cut into `parts` runs of about the same cost.
std::vector<std::size_t> markCuts(const MarkSet& set, unsigned parts) {
  double total = 0;
  for (const Mark& mark : set.marks) total += paintCost(mark);
  std::vector<std::size_t> cuts{0};
  double reached = 0;
  for (std::size_t i = 0; i < set.marks.size() && cuts.size() < parts; ++i) {
    reached += paintCost(set.marks[i]);
    if (reached >= total * double(cuts.size()) / parts) cuts.push_back(i + 1);
  }
  while (cuts.size() <= parts) cuts.push_back(set.marks.size());
  return cuts;
}

// The marks painted on `threads` threads, each run of them in order on a
// transparent layer of its own; the layers are then laid over the picture
// in order. Laying paint over paint is associative, so this is the picture
// that painting every mark in turn gives, but for the rounding of each
// layer's pixels to 8 bits.
void paintMarks(cairo_surface_t* picture, const MapPainter& painter, const MapScene& scene, unsigned threads,
                Progress& progress) {
  const std::size_t marks = scene.map.marks.size();
  if (threads == 1) {
    Context cr(cairo_create(picture));
    painter.paintMarks(cr.get(), 0, marks);
    return;
  }
  int width = cairo_image_surface_get_width(picture), height = cairo_image_surface_get_height(picture);
  std::vector<std::size_t> cuts = markCuts(scene.map, threads);
  std::vector<Surface> layers;
  for (unsigned i = 0; i < threads; ++i) layers.emplace_back(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  std::atomic<std::uint64_t> painted{0};
  std::atomic<unsigned> running{threads};
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < threads; ++i) {
    pool.emplace_back([&, i] {
      Context cr(cairo_create(layers[i].get()));
      painter.paintMarks(cr.get(), cuts[i], cuts[i + 1], &painted);
      cairo_surface_flush(layers[i].get());
      --running;
    });
  }
  while (running.load() > 0) {
    progress.update("entries drawn", double(painted.load()), double(marks));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (std::thread& thread : pool) thread.join();
  Context cr(cairo_create(picture));
  for (const Surface& layer : layers) {
    cairo_set_source_surface(cr.get(), layer.get(), 0, 0);
    cairo_paint(cr.get());
  }
}

void writePng(const std::string& path, const MapScene& scene, const PictureLayout& layout, const MapPainter& painter,
              unsigned threads, Progress& progress) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, layout.width(), layout.height()));
  checkSurface(surface.get(), path);
  {
    Context cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), kBackground.red, kBackground.green, kBackground.blue);
    cairo_paint(cr.get());
    painter.paintSheet(cr.get());
  }
  paintMarks(surface.get(), painter, scene, threads, progress);
  Context cr(cairo_create(surface.get()));
  painter.paintOverlay(cr.get());
  painter.paintDecorations(cr.get());
  progress.clear();
  PictureFile file(path);
  if (cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), &PictureFile::write, &file);
      status != CAIRO_STATUS_SUCCESS) {
    cannotWrite(path, status);
  }
  file.close();
}

void writeVector(const std::string& path, PictureFormat format, const PictureLayout& layout,
                 const MapPainter& painter) {
  PictureFile file(path);
  auto create = format == PictureFormat::kSvg ? cairo_svg_surface_create_for_stream : cairo_pdf_surface_create_for_stream;
  Surface surface(create(&PictureFile::write, &file, layout.width(), layout.height()));
  checkSurface(surface.get(), path);
  {
    Context cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), kBackground.red, kBackground.green, kBackground.blue);
    cairo_paint(cr.get());
    painter.paintSheet(cr.get());
    painter.paintMarks(cr.get(), 0, painter.markCount());
    painter.paintOverlay(cr.get());
    painter.paintDecorations(cr.get());
  }
  cairo_surface_finish(surface.get());
  checkSurface(surface.get(), path);
  file.close();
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
  refuseInputAsOutput(options.output, picturedFiles(options));
  ReadOnlyDataBase dataBase(dataBasePaths(options.dataBase));
  MapScene scene = readScene(dataBase, {options.codes}, progress);
  if (options.nodes) scene.nodes = readNodes(dataBase);
  if (options.border) {
    ReadOnlyDataBase border(dataBasePaths(*options.border));
    scene.border = readMarks(border, {}, nullptr, progress);
  }
  PictureLayout layout(mapFrame(scene.corners, scene.extent ? &*scene.extent : nullptr), options.width,
                       *format == PictureFormat::kPng ? kMostImageRows : std::numeric_limits<int>::max());
  // Markers and dots are laid on a picture of pixels as small pictures
  // drawn once for each code, a fraction of the cost of drawing each anew.
  MapPainter painter(scene, layout, {options.nodes, *format == PictureFormat::kPng});
  if (*format == PictureFormat::kPng) {
    writePng(options.output, scene, layout, painter, threadsFor(options, layout, scene.map.marks.size()), progress);
  } else {
    progress.clear();
    writeVector(options.output, *format, layout, painter);
  }
}

}  // namespace kestrel::tools
