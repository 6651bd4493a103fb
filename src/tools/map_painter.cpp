/*
 * Turns a scene held in memory into cairo drawing; the layout gives the pixel place of each map
 * position and the line width from which most sizes are taken. The caller lays the sheet first,
 * then the marks, then the overlay, because each covers what lies below it. paintMarks passes over
 * marks out of view and gives the rest to paintMark, which draws markers and dots directly or
 * through SymbolSprites. The public paint methods work between cairo_save and cairo_restore, so
 * their clip, fonts and colours do not leak into the next call. The painter keeps references to
 * the scene and the layout, which must outlive it.
 */
#include "tools/map_painter.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>
#include <cmath>
#include <string>

#include "tools/cairo_handles.h"
#include "tools/plain_number.h"

namespace kestrel::tools {

namespace {

constexpr Colour kPalette[] = {
    {0.84, 0.19, 0.15}, {0.13, 0.40, 0.75}, {0.18, 0.60, 0.20}, {0.93, 0.52, 0.05}, {0.50, 0.30, 0.72},
    {0.55, 0.34, 0.20}, {0.86, 0.33, 0.62}, {0.05, 0.62, 0.68}, {0.60, 0.60, 0.12}, {0.12, 0.20, 0.45},
    {0.70, 0.10, 0.32}, {0.40, 0.40, 0.40},
};
constexpr Colour kInk{0.15, 0.15, 0.15};
constexpr Colour kSheet{0.62, 0.62, 0.62};
constexpr Colour kUnclassedInk{0.55, 0.55, 0.55};
// With more codes than this the legend is left out whole. The palette has 12 colours, so codes 13
// to 16 of a full legend repeat the first four.
constexpr std::size_t kMostLegendCodes = 16;
// Cairo holds pixel coordinates in 24.8 fixed point: positions far outside
// the frame are held within its range.
constexpr double kFarthestPixel = 4194304;

void setColour(cairo_t* cr, const Colour& c, double alpha = 1) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, alpha); }

// Applied to positions on their way into a path; a line to a far position may change its slope,
// but its coordinates do not overflow.
double held(double pixel) { return std::clamp(pixel, -kFarthestPixel, kFarthestPixel); }

void selectFont(cairo_t* cr, double size, bool bold = false) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

// The advance, not the inked width, so that blanks count and text laid after this one starts in
// the right place. It measures in the font selected at the time, so select the font first.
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
  // For 37 the power is 10: 50 is too long, 20 fits and is returned.
  double power = std::pow(10.0, std::floor(std::log10(longest)));
  for (double step : {5.0, 2.0, 1.0}) {
    if (step * power <= longest) return step * power;
  }
  // Reached when rounding in the logarithm leaves the power itself a little above `longest`.
  return power;
}

enum class Symbol { kMarker, kDot };

// A symbol centred on (x, y), for a line width of `width`.
void drawSymbol(cairo_t* cr, Symbol symbol, const Colour& colour, double x, double y, double width) {
  // Without a new sub-path, cairo_arc would join the circle to the current point with a line.
  cairo_new_sub_path(cr);
  if (symbol == Symbol::kDot) {
    cairo_arc(cr, x, y, 1.3 * width, 0, 2 * M_PI);
    setColour(cr, colour);
    cairo_fill(cr);
    return;
  }
  cairo_arc(cr, x, y, 3 * width, 0, 2 * M_PI);
  setColour(cr, colour);
  // The path is kept so that the same circle can be stroked with its ink outline.
  cairo_fill_preserve(cr);
  setColour(cr, kInk);
  cairo_set_line_width(cr, 0.6 * width);
  cairo_stroke(cr);
}

// The half-width of a picture that holds either symbol whole.
double symbolReach(double width) { return std::ceil(3.5 * width) + 1; }

}  // namespace

// Each symbol of each style drawn once, on first use, on a small picture of
// its own, then laid where it goes. Not shared between threads.
class SymbolSprites {
 public:
  explicit SymbolSprites(double width) : width_(width), reach_(symbolReach(width)) {}

  // At whole pixels (x, y), where laying the picture moves its pixels whole.
  void paint(cairo_t* cr, Symbol symbol, std::uint16_t style, double x, double y) {
    // This replaces the context's source, so whatever is drawn next must set its colour again.
    // Beyond the picture the source is transparent, so painting the whole clip changes only the
    // symbol's own pixels.
    cairo_set_source_surface(cr, sprite(symbol, style), x - reach_, y - reach_);
    cairo_paint(cr);
  }

 private:
  cairo_surface_t* sprite(Symbol symbol, std::uint16_t style) {
    std::vector<Surface>& made = symbol == Symbol::kMarker ? markers_ : dots_;
    // Grown before the reference below is taken, since growing moves the elements. Styles not yet
    // met stay as empty handles.
    if (made.size() <= style) made.resize(std::size_t(style) + 1);
    Surface& sprite = made[style];
    if (!sprite) {
      int size = static_cast<int>(2 * reach_);
      sprite.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
      Context cr(cairo_create(sprite.get()));
      drawSymbol(cr.get(), symbol, styleColour(style), reach_, reach_, width_);
      cairo_surface_flush(sprite.get());
    }
    // Still owned by this object; the caller only borrows it.
    return sprite.get();
  }

  double width_;
  double reach_;
  std::vector<Surface> markers_;
  std::vector<Surface> dots_;
};

namespace {

void paintSymbol(cairo_t* cr, SymbolSprites* sprites, Symbol symbol, std::uint16_t style, double x, double y,
                 double width) {
  if (sprites) {
    sprites->paint(cr, symbol, style, x, y);
  } else {
    drawSymbol(cr, symbol, styleColour(style), x, y, width);
  }
}

}  // namespace

// Style 12 takes the first colour again.
Colour styleColour(std::uint16_t style) { return kPalette[style % std::size(kPalette)]; }

// Pixel y grows downwards while map y grows upwards, so the box's maxY gives the top edge, which
// is the smaller pixel y.
Box MapPainter::pixelBox(const Box& box, double grow) const {
  return {layout_.pixelX(box.minX) - grow, layout_.pixelY(box.maxY) - grow, layout_.pixelX(box.maxX) + grow,
          layout_.pixelY(box.minY) + grow};
}

// Only lays the path; the caller fills or strokes it. The mark must have at least one position, as
// the first is read unasked.
void MapPainter::tracePoints(cairo_t* cr, const MarkSet& set, const Mark& mark, bool close) const {
  const Position* points = set.points.data() + mark.firstPoint;
  cairo_move_to(cr, held(layout_.pixelX(points[0].x)), held(layout_.pixelY(points[0].y)));
  for (std::uint32_t i = 1; i < mark.pointCount; ++i) {
    cairo_line_to(cr, held(layout_.pixelX(points[i].x)), held(layout_.pixelY(points[i].y)));
  }
  // One position: a line of no length, which the round cap shows as a dot.
  if (mark.pointCount == 1) cairo_line_to(cr, held(layout_.pixelX(points[0].x)), held(layout_.pixelY(points[0].y)));
  if (close) cairo_close_path(cr);
}

void MapPainter::paintMark(cairo_t* cr, const Mark& mark, SymbolSprites* sprites) const {
  const double width = layout_.lineWidth();
  const Colour colour = styleColour(mark.style);
  // Rounded for drawn symbols as well as sprites, so that both ways put a symbol on the same
  // pixel.
  auto centre = [this](const Position& p) {
    return std::pair{std::round(held(layout_.pixelX(p.x))), std::round(held(layout_.pixelY(p.y)))};
  };
  auto [x, y] = centre(scene_.map.points[mark.firstPoint]);
  switch (mark.kind) {
    case MarkKind::kArea:
      tracePoints(cr, scene_.map, mark, true);
      setColour(cr, colour, kAreaOpacity);
      // The outline is stroked on the same path after the fill, at full strength, so it stays
      // clear over the light fill.
      cairo_fill_preserve(cr);
      setColour(cr, colour);
      cairo_set_line_width(cr, 0.8 * width);
      cairo_stroke(cr);
      return;
    case MarkKind::kUnclassed:
    case MarkKind::kLine:
      tracePoints(cr, scene_.map, mark, false);
      setColour(cr, mark.kind == MarkKind::kLine ? colour : kUnclassedInk);
      cairo_set_line_width(cr, mark.kind == MarkKind::kLine ? width : 0.6 * width);
      cairo_stroke(cr);
      return;
    case MarkKind::kPositionSet:
      for (std::uint32_t i = 0; i < mark.pointCount; ++i) {
        auto [dotX, dotY] = centre(scene_.map.points[mark.firstPoint + i]);
        paintSymbol(cr, sprites, Symbol::kDot, mark.style, dotX, dotY, width);
      }
      return;
    case MarkKind::kMarker:
      paintSymbol(cr, sprites, Symbol::kMarker, mark.style, x, y, width);
      return;
    case MarkKind::kText:
      cairo_rectangle(cr, x - 2 * width, y - 2 * width, 4 * width, 4 * width);
      setColour(cr, colour);
      cairo_fill(cr);
      setColour(cr, kInk);
      // Uses the font that paintMarks selected for labels; nothing in this method changes it. The
      // text starts right of the square, with its baseline above the centre.
      showText(cr, x + 3.5 * width, y - 2.5 * width, plainNumber(mark.label));
      return;
  }
}

// Clips can only shrink until the context is restored, so each caller saves the context first. The
// round joins and caps set here also hold for the line-work that follows, and tracePoints needs
// the round cap to show a single position.
void MapPainter::clipToMap(cairo_t* cr) const {
  const double edge = 3 * layout_.lineWidth();  // line-work on the sheet's edge shows whole
  Box area = layout_.mapArea();
  cairo_rectangle(cr, area.minX - edge, area.minY - edge, area.width() + 2 * edge, area.height() + 2 * edge);
  cairo_clip(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
}

void MapPainter::paintSheet(cairo_t* cr) const {
  cairo_save(cr);
  clipToMap(cr);
  for (int i = 0; i < 4; ++i) {
    const Position& c = scene_.corners[std::size_t(i)];
    (i == 0 ? cairo_move_to : cairo_line_to)(cr, held(layout_.pixelX(c.x)), held(layout_.pixelY(c.y)));
  }
  cairo_close_path(cr);
  setColour(cr, kSheet);
  // Never thinner than one pixel: a line width of 1 would give 0.7.
  cairo_set_line_width(cr, std::max(1.0, 0.7 * layout_.lineWidth()));
  cairo_stroke(cr);
  cairo_restore(cr);
}

void MapPainter::paintMarks(cairo_t* cr, std::size_t first, std::size_t last,
                            std::atomic<std::uint64_t>* painted) const {
  const double width = layout_.lineWidth();
  cairo_save(cr);
  clipToMap(cr);
  Box area = layout_.mapArea();
  // The most a mark's paint reaches beyond its positions: a marker, or a
  // label, which lies to the right and above. Marks wholly outside the map
  // are passed over.
  const double reach = 4 * width;
  const double labelReach = 60 * width;
  // Both this box and each mark's own are grown by 4 line widths, 8 together. The clip shows 3
  // beyond the map and a marker paints 3.3 beyond its position, 6.3 together, so no marker that
  // would show is passed over.
  const Box shown{area.minX - reach, area.minY - reach, area.maxX + reach, area.maxY + reach};
  // Made for this call alone, so calls that paint different ranges on different threads share no
  // pictures.
  std::optional<SymbolSprites> sprites;
  if (options_.symbolSprites) sprites.emplace(width);
  selectFont(cr, 8 * width);  // of the labels
  std::uint64_t gone = 0;
  for (std::size_t i = first; i < last; ++i) {
    const Mark& mark = scene_.map.marks[i];
    Box box = pixelBox(mark.box, reach);
    // The label's room goes on the right and on top, where the smaller pixel y is.
    if (mark.kind == MarkKind::kText) box.maxX += labelReach, box.minY -= 10 * width;
    if (box.intersects(shown)) paintMark(cr, mark, sprites ? &*sprites : nullptr);
    // Marks passed over count too, so the total reaches last - first. Adding in lots of 1024 keeps
    // the shared counter from being touched for every mark: 2500 marks add 1024 twice here and 452
    // after the loop.
    if (painted && ++gone % 1024 == 0) painted->fetch_add(1024, std::memory_order_relaxed);
  }
  if (painted) painted->fetch_add(gone % 1024, std::memory_order_relaxed);
  cairo_restore(cr);
}

void MapPainter::paintOverlay(cairo_t* cr) const {
  cairo_save(cr);
  clipToMap(cr);
  // Nodes go first, so the border's dashes lie over them.
  if (options_.nodes) paintNodes(cr);
  paintBorder(cr);
  cairo_restore(cr);
}

void MapPainter::paintNodes(cairo_t* cr) const {
  const double width = layout_.lineWidth();
  const double radius = 2.2 * width;
  cairo_set_line_width(cr, 0.7 * width);
  for (const Position& node : scene_.nodes) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, held(layout_.pixelX(node.x)), held(layout_.pixelY(node.y)), radius, 0, 2 * M_PI);
    // The background colour hides the line-work inside the ring, so a node shows as an open
    // circle.
    setColour(cr, kBackground);
    cairo_fill_preserve(cr);
    setColour(cr, kInk);
    cairo_stroke(cr);
  }
}

void MapPainter::paintBorder(cairo_t* cr) const {
  const double width = layout_.lineWidth();
  // The round caps lengthen each dash by half the 1.5 line width at both ends, so 5 on and 3 off
  // shows as about 6.5 on and 1.5 off.
  const double dashes[] = {5 * width, 3 * width};
  cairo_set_dash(cr, dashes, 2, 0);
  cairo_set_line_width(cr, 1.5 * width);
  setColour(cr, kInk);
  for (const Mark& mark : scene_.border.marks) {
    tracePoints(cr, scene_.border, mark, false);
    cairo_stroke(cr);
  }
  cairo_set_dash(cr, nullptr, 0, 0);
}

void MapPainter::paintDecorations(cairo_t* cr) const {
  cairo_save(cr);
  double margin = layout_.margin();
  double band = layout_.titleBand();
  selectFont(cr, 0.55 * band, true);
  setColour(cr, kInk);
  // Without a title the name takes its place in bold, and is then not repeated beside it.
  std::string title = scene_.title.empty() ? scene_.name : scene_.title;
  double baseline = margin + 0.62 * band;
  showText(cr, layout_.mapArea().minX, baseline, title);
  if (!scene_.title.empty()) {
    // Measured while the bold title font is still selected; after the next line the width would be
    // that of the smaller font.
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
  // The longest round length within a quarter of the map's width, in map units. For 800 pixels at
  // 4 pixels a unit the limit is 50, so the bar is 50 units or 200 pixels long, in four boxes of
  // 50 pixels, labelled 0, 25 and 50.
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
    std::string text = plainNumber(at);
    // Each label is centred under its own point of the bar.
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
  // Measured first so that the legend can end at the map's right edge. This sum must match the
  // steps of x in the loop below.
  for (float code : codes) total += swatch + gap + textWidth(cr, plainNumber(code)) + spacing;
  // The last item needs no spacing after it. With a line width of 2 and three labels 20 pixels
  // wide, each item takes 12 + 5 + 20 + 14 = 51, and the legend starts 153 - 14 = 139 pixels left
  // of the edge.
  double x = area.maxX - (total - spacing);
  double top = area.maxY + 5 * width;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    std::string text = plainNumber(codes[i]);
    cairo_rectangle(cr, x, top, swatch, swatch);
    // A code's place in the list is the style of its marks, so swatch and marks agree in colour.
    setColour(cr, styleColour(static_cast<std::uint16_t>(i)));
    cairo_fill(cr);
    setColour(cr, kInk);
    showText(cr, x + swatch + gap, top + swatch - 0.5 * width, text);
    x += swatch + gap + textWidth(cr, text) + spacing;
  }
}

}  // namespace kestrel::tools
