#include "tools/draw_tool.h"

#include <cctype>

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include "database/node_file.h"
#include "database/parallel_work.h"
#include "textio/errors/run_error.h"
#include "textio/files/text_entry_file.h"
#include "tools/cairo_handles.h"
#include "tools/map_painter.h"
#include "tools/map_scene.h"
#include "tools/raster_painter.h"
#include "tools/read_only_data_base.h"

namespace kestrel::tools {

namespace {

// Marks worth a thread of their own.
constexpr std::uint64_t kMarksPerThread = 20000;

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

// The words as cairo shows them.
TextEntryTexts readTexts(const std::string& path) {
  TextEntryTexts texts = readTextEntryFile(path);
  for (auto& [number, lines] : texts) {
    for (std::string& line : lines) line = labelText(line);
  }
  return texts;
}

void paintBackground(cairo_t* cr, const MapPainter& painter) {
  cairo_set_source_rgb(cr, kBackground.red, kBackground.green, kBackground.blue);
  cairo_paint(cr);
  painter.paintSheet(cr);
}

void writePng(const DrawOptions& options, const MapScene& scene, const PictureLayout& layout,
              const MapPainter& painter, Progress& progress) {
  const std::string& path = options.output;
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, layout.width(), layout.height()));
  checkSurface(surface.get(), path);
  {
    Context cr(cairo_create(surface.get()));
    paintBackground(cr.get(), painter);
    if (options.cairoMarks) painter.paintMarks(cr.get());
  }
  if (!options.cairoMarks) {
    int threads = options.threads > 0 ? options.threads : partsFor(scene.map.marks.size(), kMarksPerThread);
    RasterPainter(scene, layout).paintMarks(surface.get(), threads, progress);
  }
  Context cr(cairo_create(surface.get()));
  painter.paintOverlay(cr.get());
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
    paintBackground(cr.get(), painter);
    painter.paintMarks(cr.get());
    painter.paintOverlay(cr.get());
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
  if (options.texts) scene.texts = readTexts(*options.texts);
  Box frame = chosenFrame(options.extent, scene.corners, scene.extent ? &*scene.extent : nullptr);
  PictureLayout layout(frame, options.width, options.markerSize);
  MapPainter painter(scene, layout, {options.nodes});
  if (*format == PictureFormat::kPng) {
    writePng(options, scene, layout, painter, progress);
  } else {
    progress.clear();
    writeVector(options.output, *format, layout, painter);
  }
}

}  // namespace kestrel::tools
