// Paints a map scene with cairo: the sheet, the marks, the nodes and the
// border over them, then the title, the scale bar and the legend.
#pragma once

#include <atomic>
#include <cstdint>

#include <cairo.h>

#include "tools/map_scene.h"
#include "tools/picture_layout.h"

namespace kestrel::tools {

struct Colour {
  double red, green, blue;
  friend bool operator==(const Colour&, const Colour&) = default;
};

// The colour of the code of style index `style` (codes in ascending order
// take the colours of the palette in turn).
Colour styleColour(std::uint16_t style);
// A polygon's fill: its colour at this opacity over what lies below.
inline constexpr double kAreaOpacity = 0.22;
inline constexpr Colour kBackground{1, 1, 1};

struct PaintOptions {
  bool nodes = false;
};

class MapPainter {
 public:
  MapPainter(const MapScene& scene, const PictureLayout& layout, PaintOptions options)
      : scene_(scene), layout_(layout), options_(options) {}

  // The map layer, the parts of it that may touch `within` (pixels): every
  // mark, the nodes and the border, clipped to the map's area. `painted`
  // counts the marks gone through.
  void paintMap(cairo_t* cr, const Box& within, std::atomic<std::uint64_t>* painted = nullptr) const;
  // The title, the scale bar and the legend, around the map.
  void paintDecorations(cairo_t* cr) const;

 private:
  void tracePoints(cairo_t* cr, const MarkSet& set, const Mark& mark, bool close) const;
  void paintMark(cairo_t* cr, const Mark& mark) const;
  void paintBorder(cairo_t* cr, const Box& within) const;
  void paintNodes(cairo_t* cr, const Box& within) const;
  void paintScaleBar(cairo_t* cr) const;
  void paintLegend(cairo_t* cr) const;
  Box pixelBox(const Box& box, double grow) const;

  const MapScene& scene_;
  const PictureLayout& layout_;
  PaintOptions options_;
};

}  // namespace kestrel::tools
