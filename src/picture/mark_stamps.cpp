/*
 * Draws symbols and labels with cairo on small surfaces, cuts each to its painted rectangle and
 * keeps the pixels with the place of their origin. Symbols are made up front, for just the symbol
 * and style pairs the marks show; labels are made on request and kept under their text. Both end
 * in trimmed, whose stamp points into the pixels stored beside it.
 */
#include "picture/mark_stamps.h"

#include <algorithm>
#include <cmath>

#include "picture/cairo_handles.h"

namespace kestrel::picture {

namespace {

constexpr std::size_t kMostLabelBytes = std::size_t{64} << 20;

// What cairo drew on `drawn`, cut to the pixels that hold paint, its origin
// the pixel (originX, originY) of `drawn`.
StampImage trimmed(cairo_surface_t* drawn, int originX, int originY) {
  cairo_surface_flush(drawn);
  const int width = cairo_image_surface_get_width(drawn), height = cairo_image_surface_get_height(drawn);
  const std::uint8_t* data = cairo_image_surface_get_data(drawn);
  const int stride = cairo_image_surface_get_stride(drawn);
  auto row = [&](int y) { return reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride); };
  // The bounds start inside out: if no pixel holds paint, right stays -1 and an empty image is
  // returned.
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The top byte of an ARGB32 pixel is its alpha; zero there means unpainted.
      if (row(y)[x] >> 24 == 0) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  StampImage image;
  if (right < 0) return image;
  const int kept = right - left + 1;
  for (int y = top; y <= bottom; ++y) image.pixels.insert(image.pixels.end(), row(y) + left, row(y) + right + 1);
  // Rows were copied without padding, hence a stride of kept * 4. Moving the image keeps this
  // pointer good, as the vector hands over its buffer; a copy would still point into the old one.
  image.stamp = {reinterpret_cast<const std::uint8_t*>(image.pixels.data()), kept * 4, kept, bottom - top + 1,
                 originX - left, originY - top};
  return image;
}

}  // namespace

std::optional<Symbol> symbolOf(MarkKind kind) {
  switch (kind) {
    case MarkKind::kPositionSet: return Symbol::kDot;
    case MarkKind::kMarker: return Symbol::kMarker;
    case MarkKind::kText: return Symbol::kSquare;
    case MarkKind::kArea:
    case MarkKind::kUnclassed:
    case MarkKind::kLine: break;
  }
  return std::nullopt;
}

SymbolStamps::SymbolStamps(const MarkSizes& sizes, const std::vector<Colour>& colours, const std::vector<Mark>& marks)
    : images_(kSymbols * std::min<std::size_t>(colours.size(), std::size_t{UINT16_MAX} + 1)) {
  std::vector<bool> wanted(images_.size());
  for (const Mark& mark : marks) {
    if (std::optional<Symbol> symbol = symbolOf(mark.kind)) wanted[slot(*symbol, mark.style)] = true;
  }
  // A reach of 5.2 gives 7: a 14 by 14 surface, centred on the pixel corner (7, 7).
  const int reach = static_cast<int>(std::ceil(sizes.reach)) + 1;
  for (std::size_t style = 0; style < images_.size() / kSymbols; ++style) {
    for (std::size_t s = 0; s < kSymbols; ++s) {
      if (!wanted[slot(Symbol(s), style)]) continue;
      Surface drawn(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2 * reach, 2 * reach));
      {
        Context cr(cairo_create(drawn.get()));
        drawSymbol(cr.get(), Symbol(s), colours[style], reach, reach, sizes);
      }
      images_[slot(Symbol(s), style)] = trimmed(drawn.get(), reach, reach);
    }
  }
}

const Stamp& LabelStamps::stamp(std::span<const std::string> lines) {
  key_.clear();
  // Ending each line with a line feed keeps "ab", "c" apart from "a", "bc".
  for (const std::string& line : lines) (key_ += line) += '\n';
  auto found = made_.find(key_);
  if (found != made_.end()) return found->second.stamp;
  // Tested only on a miss and before adding, so the total can pass the limit by one label.
  // Clearing ends the references handed out earlier.
  if (bytes_ > kMostLabelBytes) {
    made_.clear();
    bytes_ = 0;
  }
  StampImage& image = made_[key_] = draw(lines);
  bytes_ += key_.size() + 4 * image.pixels.size();
  return image.stamp;
}

StampImage LabelStamps::draw(std::span<const std::string> lines) const {
  LabelReach reach = labelReach(lines, sizes_);
  // With reach.up 14.5 the origin is row 16, leaving a spare row above the label.
  const int originX = 1, originY = static_cast<int>(std::ceil(reach.up)) + 1;
  const int width = static_cast<int>(std::ceil(reach.right)) + 2;
  const int height = originY + static_cast<int>(std::ceil(reach.down)) + 1;
  Surface drawn(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  {
    Context cr(cairo_create(drawn.get()));
    selectLabelFont(cr.get(), sizes_);
    paintLabel(cr.get(), lines, originX, originY, sizes_);
  }
  return trimmed(drawn.get(), originX, originY);
}

}  // namespace kestrel::picture
