/*
 * Turns codes into palette colours, positions into pixels and the layout's line width into the
 * sizes of all symbols and labels, and draws those with cairo. Bounds are worked out from the same
 * sizes that the drawing uses, so a change to a symbol or label has to be matched in reach or
 * labelReach. Label bytes are made printable by labelText, and the label font must be selected
 * before paintLabel is called.
 */
#include "picture/mark_style.h"

#include <algorithm>
#include <cmath>

#include "errors/message_number.h"

namespace kestrel::picture {

namespace {

constexpr Colour kPalette[kPaletteColours] = {
    {0.84, 0.19, 0.15}, {0.13, 0.40, 0.75}, {0.18, 0.60, 0.20}, {0.93, 0.52, 0.05}, {0.50, 0.30, 0.72},
    {0.55, 0.34, 0.20}, {0.86, 0.33, 0.62}, {0.05, 0.62, 0.68}, {0.60, 0.60, 0.12}, {0.12, 0.20, 0.45},
    {0.70, 0.10, 0.32}, {0.40, 0.40, 0.40},
};
// Five is prime to the palette's twelve: the ten units of a ten take ten
// different colours. Each hundred steps one colour further than its ten
// tens, so that 10, 110, 210, ... differ too.
constexpr double kStepPerUnit = 5;
// Half of the 8388608 whole pixels that 24.8 fixed point reaches each way, so radii and offsets
// added to a held position still fit.
constexpr double kFarthestPixel = 4194304;

// x modulo m, from 0 up to m; exact, as fmod is.
double modulo(double x, double m) {
  double r = std::fmod(x, m);
  return r < 0 ? r + m : r;
}

// The bytes of the UTF-8 sequence at the start of `bytes` that encodes a
// printable character, or 0.
std::size_t printableSequence(std::string_view bytes) {
  // The first byte is read at once, so `bytes` must not be empty.
  auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || bytes.size() < length) return 0;
  // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 2, 3 or 4 bytes. C3 A9 gives 3,
  // then 3 << 6 | 0x29 = 0xE9.
  std::uint32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3F);
  }
  // Refuses a code spelt in more bytes than it needs, such as E0 80 80 for zero.
  bool shortest = code >= (length == 2 ? 0x80u : length == 3 ? 0x800u : 0x10000u);
  // Surrogates and the control characters 0x80 to 0x9F are refused as well.
  bool character = code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) && !(code >= 0x80 && code < 0xA0);
  return shortest && character ? length : 0;
}

}  // namespace

std::size_t paletteIndexOf(float code) {
  double whole = std::floor(double(code));
  double unit = modulo(whole, 10);
  // The tens and the hundreds, modulo the palette's twelve.
  double tens = modulo(whole - unit, 10.0 * kPaletteColours) / 10;
  double hundreds = modulo(whole - modulo(whole, 100), 100.0 * kPaletteColours) / 100;
  // Code 213 has unit 3, tens 21 modulo 12 = 9 and hundreds 2: 9 - 1 + 2 + 15 = 25, place 1. The -
  // 1 puts code 10 at place 0; code 0 gives -1, which modulo brings to 11.
  return static_cast<std::size_t>(modulo(tens - 1 + hundreds + kStepPerUnit * unit, kPaletteColours));
}

Colour codeColour(float code) { return kPalette[paletteIndexOf(code)]; }

void setColour(cairo_t* cr, const Colour& c, double alpha) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, alpha); }

// Keeps the order of scene.codes, since a mark's style indexes both lists.
std::vector<Colour> styleColours(const MapScene& scene) {
  std::vector<Colour> colours;
  for (float code : scene.codes) colours.push_back(codeColour(code));
  return colours;
}

PixelPoint pixelOf(const PictureLayout& layout, const Position& p) {
  return {std::clamp(layout.pixelX(p.x), -kFarthestPixel, kFarthestPixel),
          std::clamp(layout.pixelY(p.y), -kFarthestPixel, kFarthestPixel)};
}

PixelPoint symbolCentre(const PictureLayout& layout, const Position& p) {
  // Halves away from zero, as std::round, without a call to the library:
  // the held pixels fit an int.
  auto nearest = [](double x) { return double(int(x < 0 ? x - 0.5 : x + 0.5)); };
  PixelPoint pixel = pixelOf(layout, p);
  return {nearest(pixel.x), nearest(pixel.y)};
}

// Rounds outwards, then cuts to the picture. An area from 25 to 975 with line width 1 in a picture
// 1000 wide gives left 22 and width 956.
PixelRegion markRegion(const PictureLayout& layout) {
  const double edge = 3 * layout.lineWidth();
  Box area = layout.mapArea();
  int left = std::max(0, int(std::floor(area.minX - edge)));
  int top = std::max(0, int(std::floor(area.minY - edge)));
  int right = std::min(layout.width(), int(std::ceil(area.maxX + edge)));
  int bottom = std::min(layout.height(), int(std::ceil(area.maxY + edge)));
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

MarkSizes::MarkSizes(const PictureLayout& layout) {
  const double w = layout.lineWidth();
  line = w;
  unclassedLine = 0.6 * w;
  outline = 0.8 * w;
  dotRadius = 1.3 * w;
  markerRadius = layout.markerRadius();
  // At most half the radius, so that a small marker keeps some of its own colour inside the dark
  // edge.
  markerEdge = std::min(0.6 * w, 0.5 * markerRadius);
  squareHalf = 2 * w;
  labelFont = 8 * w;
  labelLineStep = 9.5 * w;
  labelX = 3.5 * w;
  labelY = -2.5 * w;
  // A square reaches furthest at its corners, half its side times the root of two. The final 1
  // leaves room for softened edges.
  reach = std::max({markerRadius + markerEdge, std::sqrt(2.0) * squareHalf, dotRadius, line}) + 1;
}

void drawSymbol(cairo_t* cr, Symbol symbol, const Colour& colour, double x, double y, const MarkSizes& sizes) {
  // Without this, cairo_arc would join a line from the current point to the start of the circle.
  cairo_new_sub_path(cr);
  switch (symbol) {
    case Symbol::kDot:
      cairo_arc(cr, x, y, sizes.dotRadius, 0, 2 * M_PI);
      setColour(cr, colour);
      cairo_fill(cr);
      return;
    case Symbol::kMarker:
      cairo_arc(cr, x, y, sizes.markerRadius, 0, 2 * M_PI);
      setColour(cr, colour);
      // Keeps the circle as the path, for the stroke below to trace.
      cairo_fill_preserve(cr);
      setColour(cr, kInk);
      cairo_set_line_width(cr, sizes.markerEdge);
      cairo_stroke(cr);
      return;
    case Symbol::kSquare:
      cairo_rectangle(cr, x - sizes.squareHalf, y - sizes.squareHalf, 2 * sizes.squareHalf, 2 * sizes.squareHalf);
      setColour(cr, colour);
      cairo_fill(cr);
      return;
  }
}

std::string labelText(std::string_view bytes) {
  std::string text;
  while (!bytes.empty()) {
    std::size_t length = printableSequence(bytes);
    if (length == 0) {
      text += "\xEF\xBF\xBD";
      // Going on by a single byte lets decoding resume at the next one: C2 85, a control
      // character, becomes two U+FFFD.
      length = 1;
    } else {
      text += bytes.substr(0, length);
    }
    bytes.remove_prefix(length);
  }
  return text;
}

void selectLabelFont(cairo_t* cr, const MarkSizes& sizes) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, sizes.labelFont);
}

void paintLabel(cairo_t* cr, std::span<const std::string> lines, double x, double y, const MarkSizes& sizes) {
  setColour(cr, kInk);
  double baseline = y + sizes.labelY;
  for (const std::string& line : lines) {
    // Needed for each line, because cairo_show_text moves the current point to the end of what it
    // drew.
    cairo_move_to(cr, x + sizes.labelX, baseline);
    cairo_show_text(cr, line.c_str());
    baseline += sizes.labelLineStep;
  }
}

LabelReach labelReach(std::span<const std::string> lines, const MarkSizes& sizes) {
  // Counts bytes, not letters; a UTF-8 letter takes one byte or more, so the width can come out
  // too large but not too small.
  std::size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  // No letter of the labels' font is wider than its size or reaches further
  // than half as much again above its baseline or below.
  double lastBaseline = sizes.labelY + double(lines.size() - (lines.empty() ? 0 : 1)) * sizes.labelLineStep;
  // With line width 2, two lines of at most 10 bytes reach 7 + 160 = 167 right, 5 + 24 = 29 up and
  // 14 + 24 = 38 down.
  return {sizes.labelX + double(longest) * sizes.labelFont, -sizes.labelY + 1.5 * sizes.labelFont,
          lastBaseline + 1.5 * sizes.labelFont};
}

// Keeps a pointer to the words rather than a copy, so the scene must outlive this object.
LabelLines::LabelLines(const MapScene& scene, const Mark& mark) : words_(textWords(scene, mark)) {
  if (!words_) number_ = messageNumber(mark.label);
}

Box paintBox(const MapScene& scene, const PictureLayout& layout, const MarkSizes& sizes, const Mark& mark) {
  // Pixel rows run downwards, so the map's maxY gives the low corner.
  PixelPoint low = pixelOf(layout, {float(mark.box.minX), float(mark.box.maxY)});
  PixelPoint high = pixelOf(layout, {float(mark.box.maxX), float(mark.box.minY)});
  Box box{low.x - sizes.reach, low.y - sizes.reach, high.x + sizes.reach, high.y + sizes.reach};
  if (mark.kind == MarkKind::kText) {
    // The temporary lives until labelReach returns, and the result holds only numbers.
    LabelReach label = labelReach(LabelLines(scene, mark).lines(), sizes);
    box.maxX = std::max(box.maxX, high.x + label.right + 1);
    box.minY = std::min(box.minY, low.y - label.up - 1);
    box.maxY = std::max(box.maxY, high.y + label.down + 1);
  }
  return box;
}

}  // namespace kestrel::picture
