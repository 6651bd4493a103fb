/*
 * Paints a MapScene on a cairo context, turning map positions into pixels through the layout. The
 * public methods are meant to be called in the order sheet, marks, overlay, decorations, since
 * each covers what lies below. Each saves the cairo state and restores it, so no clip, pen or font
 * leaks into the next. The first three clip to the mark region, while the decorations are painted
 * without that clip. The private methods rely on state that their public caller has set.
 */
#include "picture/map_painter.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "errors/message_number.h"

namespace kestrel::picture {

namespace {

// With more codes than this the legend is left out altogether, not cut short.
constexpr std::size_t kMostLegendCodes = 16;

void selectFont(cairo_t* cr, double size, bool bold = false) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

// Measures in the font now selected, so the font must be set first. The advance, unlike the inked
// width, counts spaces at the ends.
double textWidth(cairo_t* cr, const std::string& text) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  return extents.x_advance;
}

void showText(cairo_t* cr, double x, double y, const std::string& text) {
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

// 1, 2 or 5 times a power of ten, at most `longest`.
double roundLength(double longest) {
  // For 370 the power is 100: 500 is too long, so 200 is given. For 0.07 the power is 0.01 and the
  // result 0.05. The length must be above zero for the logarithm.
  double power = std::pow(10.0, std::floor(std::log10(longest)));
  for (double step : {5.0, 2.0, 1.0}) {
    if (step * power <= longest) return step * power;
  }
  // Reached only when rounding leaves the power itself a little above `longest`.
  return power;
}

void moveOrLine(cairo_t* cr, bool first, const PixelPoint& p) { (first ? cairo_move_to : cairo_line_to)(cr, p.x, p.y); }

}  // namespace

// Scene and layout are kept by reference and must outlive the painter. Sizes and colours are
// worked out once here, so the scene's codes must be in place by now.
MapPainter::MapPainter(const MapScene& scene, const PictureLayout& layout, PaintOptions options)
    : scene_(scene), layout_(layout), options_(options), sizes_(layout), colours_(styleColours(scene)) {}

// Leaves the path on the context for the caller to fill or stroke. The set is passed in because a
// mark's first point counts within its own set, and the map and the border have one each.
void MapPainter::tracePoints(cairo_t* cr, const MarkSet& set, const Mark& mark, bool close) const {
  const Position* points = set.points.data() + mark.firstPoint;
  for (std::uint32_t i = 0; i < mark.pointCount; ++i) moveOrLine(cr, i == 0, pixelOf(layout_, points[i]));
  // One position: a line of no length, which the round cap shows as a dot.
  if (mark.pointCount == 1) moveOrLine(cr, false, pixelOf(layout_, points[0]));
  if (close) cairo_close_path(cr);
}

void MapPainter::paintMark(cairo_t* cr, const Mark& mark) const {
  const Colour& colour = colours_[mark.style];
  // readMarks makes no mark without a position, so the first point can be read before the kind is
  // known.
  PixelPoint centre = symbolCentre(layout_, scene_.map.points[mark.firstPoint]);
  switch (mark.kind) {
    case MarkKind::kArea:
      // An area whose ring does not close is drawn as an open line, with neither fill nor closing
      // side.
      tracePoints(cr, scene_.map, mark, mark.filled);
      if (mark.filled) {
        setColour(cr, colour, kAreaOpacity);
        // Keeps the path, which the outline below still needs; cairo_stroke then clears it for the
        // next mark.
        cairo_fill_preserve(cr);
      }
      setColour(cr, colour);
      cairo_set_line_width(cr, sizes_.outline);
      cairo_stroke(cr);
      return;
    case MarkKind::kUnclassed:
    case MarkKind::kLine:
      tracePoints(cr, scene_.map, mark, false);
      setColour(cr, mark.kind == MarkKind::kLine ? colour : kUnclassedInk);
      cairo_set_line_width(cr, mark.kind == MarkKind::kLine ? sizes_.line : sizes_.unclassedLine);
      cairo_stroke(cr);
      return;
    case MarkKind::kPositionSet:
      for (std::uint32_t i = 0; i < mark.pointCount; ++i) {
        PixelPoint dot = symbolCentre(layout_, scene_.map.points[mark.firstPoint + i]);
        drawSymbol(cr, Symbol::kDot, colour, dot.x, dot.y, sizes_);
      }
      return;
    case MarkKind::kMarker:
      drawSymbol(cr, Symbol::kMarker, colour, centre.x, centre.y, sizes_);
      return;
    case MarkKind::kText:
      drawSymbol(cr, Symbol::kSquare, colour, centre.x, centre.y, sizes_);
      paintLabel(cr, LabelLines(scene_, mark).lines(), centre.x, centre.y, sizes_);
      return;
  }
}

// Call this between cairo_save and cairo_restore: a clip can only be narrowed until the state is
// restored. The round caps set here are also what makes a line of no length visible in
// tracePoints.
void MapPainter::clipToMarks(cairo_t* cr) const {
  PixelRegion region = markRegion(layout_);
  cairo_rectangle(cr, region.left, region.top, region.width, region.height);
  cairo_clip(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
}

void MapPainter::paintSheet(cairo_t* cr) const {
  cairo_save(cr);
  clipToMarks(cr);
  for (std::size_t i = 0; i < scene_.corners.size(); ++i) moveOrLine(cr, i == 0, pixelOf(layout_, scene_.corners[i]));
  cairo_close_path(cr);
  setColour(cr, kSheet);
  cairo_set_line_width(cr, std::max(1.0, 0.7 * layout_.lineWidth()));
  cairo_stroke(cr);
  cairo_restore(cr);
}

void MapPainter::paintMarks(cairo_t* cr) const {
  cairo_save(cr);
  clipToMarks(cr);
  PixelRegion region = markRegion(layout_);
  const Box shown{double(region.left), double(region.top), double(region.left + region.width),
                  double(region.top + region.height)};
  // Set once for all the labels that paintMark draws, and undone by the restore.
  selectLabelFont(cr, sizes_);
  for (const Mark& mark : scene_.map.marks) {
    // The clip hides what falls outside in any case; this test saves the work of drawing it.
    if (paintBox(scene_, layout_, sizes_, mark).intersects(shown)) paintMark(cr, mark);
  }
  cairo_restore(cr);
}

void MapPainter::paintOverlay(cairo_t* cr) const {
  cairo_save(cr);
  clipToMarks(cr);
  if (options_.nodes) paintNodes(cr);
  paintBorder(cr);
  cairo_restore(cr);
}

void MapPainter::paintNodes(cairo_t* cr) const {
  const double width = layout_.lineWidth();
  const double radius = 2.2 * width;
  cairo_set_line_width(cr, 0.7 * width);
  for (const Position& node : scene_.nodes) {
    PixelPoint p = pixelOf(layout_, node);
    // cairo_arc would draw a line from the current point, if there were one, to the start of the
    // circle.
    cairo_new_sub_path(cr);
    cairo_arc(cr, p.x, p.y, radius, 0, 2 * M_PI);
    setColour(cr, kBackground);
    cairo_fill_preserve(cr);
    setColour(cr, kInk);
    cairo_stroke(cr);
  }
}
// Strokes every border mark as a dashed line in the same ink, whatever its kind or style.
void MapPainter::paintBorder(cairo_t* cr) const {
  const double width = layout_.lineWidth();
  const double dashes[] = {5 * width, 3 * width};
  cairo_set_dash(cr, dashes, 2, 0);
  cairo_set_line_width(cr, 1.5 * width);
  setColour(cr, kInk);
  for (const Mark& mark : scene_.border.marks) {
    tracePoints(cr, scene_.border, mark, false);
    cairo_stroke(cr);
  }
  // No dashes means a solid line again.
  cairo_set_dash(cr, nullptr, 0, 0);
}

void MapPainter::paintDecorations(cairo_t* cr) const {
  cairo_save(cr);
  double margin = layout_.margin();
  double band = layout_.titleBand();
  selectFont(cr, 0.55 * band, true);
  setColour(cr, kInk);
  std::string title = scene_.title.empty() ? scene_.name : scene_.title;
  double baseline = margin + 0.62 * band;
  showText(cr, layout_.mapArea().minX, baseline, title);
  if (!scene_.title.empty()) {
    // The title has to be measured while its own bold font is still selected, before the smaller
    // one for the name.
    double after = layout_.mapArea().minX + textWidth(cr, title) + 0.4 * band;
    selectFont(cr, 0.36 * band);
    setColour(cr, kSheet);
    showText(cr, after, baseline, scene_.name);
  }
  paintScaleBar(cr);
  paintLegend(cr);
  cairo_restore(cr);
}

void MapPainter::paintScaleBar(cairo_t* cr) const {
  Box area = layout_.mapArea();
  double width = layout_.lineWidth();
  // The bar takes at most a quarter of the map's width. With an area 1000 pixels wide and 0.5
  // pixels to a map unit, the limit is 500 units, so the bar is 500 units or 250 pixels long, in
  // four boxes of 62.5.
  double length = roundLength(0.25 * area.width() / layout_.scale());
  double pixels = length * layout_.scale();
  double left = area.minX;
  double top = area.maxY + 5 * width;
  double height = 3.5 * width;
  cairo_set_line_width(cr, 0.7 * width);
  for (int i = 0; i < 4; ++i) {
    cairo_rectangle(cr, left + i * pixels / 4, top, pixels / 4, height);
    setColour(cr, i % 2 == 0 ? kInk : kBackground);
    cairo_fill_preserve(cr);
    setColour(cr, kInk);
    cairo_stroke(cr);
  }
  selectFont(cr, 7.5 * width);
  double baseline = top + height + 9 * width;
  for (double at : {0.0, length / 2, length}) {
    std::string text = messageNumber(at);
    // Centres each number under its place on the bar, so half of the 0 reaches left of the map
    // area.
    double x = left + at * layout_.scale() - textWidth(cr, text) / 2;
    showText(cr, x, baseline, text);
  }
}

void MapPainter::paintLegend(cairo_t* cr) const {
  const std::vector<float>& codes = scene_.codes;
  if (codes.empty() || codes.size() > kMostLegendCodes) return;
  Box area = layout_.mapArea();
  double width = layout_.lineWidth();
  double swatch = 6 * width;
  double gap = 2.5 * width;
  double spacing = 7 * width;
  selectFont(cr, 7.5 * width);
  double total = 0;
  for (float code : codes) total += swatch + gap + textWidth(cr, messageNumber(code)) + spacing;
  // The total counts a spacing after the last code too; taking it off makes the legend end at the
  // right edge of the map. With a line width of 1 and two numbers 12 wide, each takes 27.5, and
  // the legend starts 48 left of the edge.
  double x = area.maxX - (total - spacing);
  double top = area.maxY + 5 * width;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    std::string text = messageNumber(codes[i]);
    cairo_rectangle(cr, x, top, swatch, swatch);
    setColour(cr, codeColour(codes[i]));
    cairo_fill(cr);
    setColour(cr, kInk);
    showText(cr, x + swatch + gap, top + swatch - 0.5 * width, text);
    x += swatch + gap + textWidth(cr, text) + spacing;
  }
}

}  // namespace kestrel::picture
