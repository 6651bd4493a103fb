/*
 * Draws a data base into one PNG, SVG or PDF file. The inputs are read into a MapScene first, then
 * a frame and a layout are fixed, and one MapPainter serves either writer. Both writers paint in
 * the same order, background and sheet, marks, overlay, decorations, since later paint covers
 * earlier. Cairo hands its encoded bytes to a PictureFile through a stream callback, so a failed
 * write can show both in cairo's status and in the file.
 */
#include "picture/draw_picture.h"

#include <cctype>
#include <limits>
#include <string>
#include <vector>

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include "database/node_file.h"
#include "database/parallel_work.h"
#include "errors/run_error.h"
#include "text/text_entry_file.h"
#include "picture/cairo_handles.h"
#include "picture/map_painter.h"
#include "picture/map_scene.h"
#include "picture/picture_file.h"
#include "picture/raster_painter.h"

namespace kestrel::picture {

namespace {

// Marks worth a thread of their own.
constexpr std::uint64_t kMarksPerThread = 20000;
// The most rows a cairo image surface holds.
constexpr int kMostImageRows = 32767;

// The files a picture is drawn from: the data base's, the border's and the
// texts'.
std::vector<std::string> picturedFiles(const DrawOptions& options) {
  std::vector<std::string> files;
  // A null pointer stands for a border that was not asked for. With a border and a text file the
  // list holds seven names: three for each data base and one for the texts.
  for (const std::string* name : {&options.dataBase, options.border ? &*options.border : nullptr}) {
    if (name == nullptr) continue;
    DataBasePaths paths = dataBasePathsOf(*name);
    files.insert(files.end(), {paths.index, paths.coordinates, paths.nodes});
  }
  if (options.texts) files.push_back(*options.texts);
  return files;
}

[[noreturn]] void cannotWrite(const std::string& path, cairo_status_t status) {
  raiseFileError(kDeviceIOError, {path}, cairo_status_to_string(status));
}

// Cairo's create functions give back a surface in an error state, not null, when they fail, so its
// status has to be asked before anything is painted.
void checkSurface(cairo_surface_t* surface, const std::string& path) {
  if (cairo_status_t status = cairo_surface_status(surface); status != CAIRO_STATUS_SUCCESS) cannotWrite(path, status);
}

// Where cairo failed to write, the file's own failure (Disk full, say) says
// what went wrong; cairo's error only that something did.
void finishWriting(PictureFile& file, const std::string& path, cairo_status_t status) {
  if (status != CAIRO_STATUS_SUCCESS) {
    file.close();  // raises the failure of the writes, where there was one
    // Does not return, so the close below runs only where cairo succeeded.
    cannotWrite(path, status);
  }
  file.close();
}

std::vector<Position> readNodes(DataBase& dataBase) {
  RandomFile* file = dataBase.nodeFile();
  if (!file) raiseFileError(kFileNotFound, {dataBase.paths().nodes});
  std::vector<Position> nodes;
  for (const NodeRecord& node : readNodesOnDisk(*file)) nodes.push_back({node.x, node.y});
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

// cairo_paint covers the whole surface, so this must come before any other painting.
void paintBackground(cairo_t* cr, const MapPainter& painter) {
  cairo_set_source_rgb(cr, kBackground.red, kBackground.green, kBackground.blue);
  cairo_paint(cr);
  painter.paintSheet(cr);
}

void writePng(const DrawOptions& options, const MapScene& scene, const PictureLayout& layout,
              const MapPainter& painter, WorkProgress& progress) {
  const std::string& path = options.output;
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, layout.width(), layout.height()));
  checkSurface(surface.get(), path);
  {
    // This context is gone before the raster painter gets the surface itself; a fresh one then
    // paints over the marks.
    Context cr(cairo_create(surface.get()));
    paintBackground(cr.get(), painter);
    if (options.cairoMarks) painter.paintMarks(cr.get());
  }
  if (!options.cairoMarks) {
    // A positive thread count is taken as it is; otherwise the number of marks decides.
    int threads = options.threads > 0 ? options.threads : partsFor(scene.map.marks.size(), kMarksPerThread);
    RasterPainter(scene, layout).paintMarks(surface.get(), threads, progress);
  }
  Context cr(cairo_create(surface.get()));
  painter.paintOverlay(cr.get());
  painter.paintDecorations(cr.get());
  progress.clear();
  PictureFile file(path);
  finishWriting(file, path, cairo_surface_write_to_png_stream(surface.get(), &PictureFile::write, &file));
}

void writeVector(const std::string& path, PictureFormat format, const PictureLayout& layout,
                 const MapPainter& painter) {
  // Declared before the surface so that it is destroyed after it: cairo may still write through
  // the callback when a surface is released.
  PictureFile file(path);
  auto create = format == PictureFormat::kSvg ? cairo_svg_surface_create_for_stream : cairo_pdf_surface_create_for_stream;
  Surface surface(create(&PictureFile::write, &file, layout.width(), layout.height()));
  checkSurface(surface.get(), path);
  {
    Context cr(cairo_create(surface.get()));
    paintBackground(cr.get(), painter);
    painter.paintMarks(cr.get());
    painter.paintOverlay(cr.get());
    painter.paintDecorations(cr.get());
  }
  // Finishing makes cairo write what it still holds, so it must come before the status is asked
  // and the file closed.
  cairo_surface_finish(surface.get());
  finishWriting(file, path, cairo_surface_status(surface.get()));
}

}  // namespace

std::optional<PictureFormat> pictureFormatOf(const std::string& path) {
  std::size_t dot = path.rfind('.');
  // A dot followed by a slash belongs to a directory: "maps.pdf/sheet" has no extension.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
  std::string extension = path.substr(dot + 1);
  // std::tolower is undefined for negative values, which a plain char can have, hence the cast to
  // unsigned char.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "png") return PictureFormat::kPng;
  if (extension == "svg") return PictureFormat::kSvg;
  if (extension == "pdf") return PictureFormat::kPdf;
  return std::nullopt;
}

std::uint64_t drawDataBase(const DrawOptions& options, WorkProgress& progress) {
  std::optional<PictureFormat> format = pictureFormatOf(options.output);
  if (!format) raiseFileError(kBadFileName, ErrorReason::kOther, {options.output}, "not a .png, .svg or .pdf name");
  // Must come before a writer opens the output, or a picture could replace one of its own inputs.
  refuseInputAsOutput(options.output, picturedFiles(options));
  DataBase dataBase(dataBasePathsOf(options.dataBase), FileAccess::kReadOnly);
  MapScene scene = readScene(dataBase, {options.codes}, progress);
  if (options.nodes) scene.nodes = readNodes(dataBase);
  if (options.border) {
    DataBase border(dataBasePathsOf(*options.border), FileAccess::kReadOnly);
    // The empty choice takes border entries of every code, and the null pointer keeps those codes
    // out of the scene's list, and so out of the legend.
    scene.border = readMarks(border, {}, nullptr, progress);
  }
  if (options.texts) scene.texts = readTexts(*options.texts);
  // Only the map's extent is passed, so a border reaching further does not widen the frame. The
  // pointer is null when the map has no positions.
  Box frame = chosenFrame(options.extent, scene.corners, scene.extent ? &*scene.extent : nullptr);
  PictureLayout layout(frame, options.width, options.markerSize,
                       *format == PictureFormat::kPng ? kMostImageRows : std::numeric_limits<int>::max());
  MapPainter painter(scene, layout, {options.nodes});
  if (*format == PictureFormat::kPng) {
    writePng(options, scene, layout, painter, progress);
  } else {
    progress.clear();
    writeVector(options.output, *format, layout, painter);
  }
  return scene.map.damagedEntries + scene.border.damagedEntries;
}

}  // namespace kestrel::picture
