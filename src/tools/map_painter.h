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
  // Markers and dots laid as small pictures of them made once for each code
  // (for a picture of pixels), instead of drawn one by one. Either way their
  // centres lie on whole pixels.
  bool symbolSprites = false;
};

class SymbolSprites;

class MapPainter {
 public:
  MapPainter(const MapScene& scene, const PictureLayout& layout, PaintOptions options)
      : scene_(scene), layout_(layout), options_(options) {}

  std::size_t markCount() const { return scene_.map.marks.size(); }
  // The outline of the sheet, below everything else.
  void paintSheet(cairo_t* cr) const;
  // Marks first to last - 1 of the scene, in order, clipped to the map's
  // area; `painted` counts them as they go.
  void paintMarks(cairo_t* cr, std::size_t first, std::size_t last,
                  std::atomic<std::uint64_t>* painted = nullptr) const;
  // The nodes and the border, over the marks.
  void paintOverlay(cairo_t* cr) const;
  // The title, the scale bar and the legend, around the map.
  void paintDecorations(cairo_t* cr) const;

 private:
  void clipToMap(cairo_t* cr) const;
  void tracePoints(cairo_t* cr, const MarkSet& set, const Mark& mark, bool close) const;
  void paintMark(cairo_t* cr, const Mark& mark, SymbolSprites* sprites) const;
  void paintBorder(cairo_t* cr) const;
  void paintNodes(cairo_t* cr) const;
  void paintScaleBar(cairo_t* cr) const;
  void paintLegend(cairo_t* cr) const;
  Box pixelBox(const Box& box, double grow) const;

  const MapScene& scene_;
  const PictureLayout& layout_;
  PaintOptions options_;
};

}  // namespace kestrel::tools
