// Paints the marks of a scene on a picture of pixels with the coverage of
// pixel_coverage.h (AGG's rasterizer), cairo drawing only the symbols and
// the labels' letters, once each: the picture that MapPainter::paintMarks
// paints, at a small part of its cost.
// The marks' area is cut into tiles, painted on several threads, each tile
// with the marks that reach it in the scene's order, so the picture is the
// same on any number of threads.
#pragma once

#include <memory>

#include <cairo.h>

#include "picture/map_scene.h"
#include "picture/picture_layout.h"
#include "survey/work_progress.h"

namespace kestrel::picture {

class RasterPainter {
 public:
  RasterPainter(const MapScene& scene, const PictureLayout& layout);
  ~RasterPainter();
  RasterPainter(const RasterPainter&) = delete;
  RasterPainter& operator=(const RasterPainter&) = delete;

  // On an image surface of `layout`'s size, in `parts` threads, progress
  // shown from the calling thread.
  void paintMarks(cairo_surface_t* picture, int parts, WorkProgress& progress) const;

 private:
  struct Prepared;
  std::unique_ptr<Prepared> prepared_;
};

}  // namespace kestrel::picture
