// Paints a map scene with cairo: the sheet, the marks, the nodes and the
// border over them, then the title, the scale bar and the legend.
#pragma once

#include <vector>

#include <cairo.h>

#include "picture/map_scene.h"
#include "picture/mark_style.h"
#include "picture/picture_layout.h"

namespace kestrel::picture {

struct PaintOptions {
  bool nodes = false;
};

class MapPainter {
 public:
  MapPainter(const MapScene& scene, const PictureLayout& layout, PaintOptions options);

  // The outline of the sheet, below everything else.
  void paintSheet(cairo_t* cr) const;
  // The marks of the scene, in order, each drawn on its own, clipped to
  // markRegion: the plain way, which vector pictures take.
  void paintMarks(cairo_t* cr) const;
  // The nodes and the border, over the marks.
  void paintOverlay(cairo_t* cr) const;
  // The title, the scale bar and the legend, around the map.
  void paintDecorations(cairo_t* cr) const;

 private:
  void clipToMarks(cairo_t* cr) const;
  void tracePoints(cairo_t* cr, const MarkSet& set, const Mark& mark, bool close) const;
  void paintMark(cairo_t* cr, const Mark& mark) const;
  void paintBorder(cairo_t* cr) const;
  void paintNodes(cairo_t* cr) const;
  void paintScaleBar(cairo_t* cr) const;
  void paintLegend(cairo_t* cr) const;

  const MapScene& scene_;
  const PictureLayout& layout_;
  PaintOptions options_;
  MarkSizes sizes_;
  std::vector<Colour> colours_;  // of each style
};

}  // namespace kestrel::picture
