// The symbols and labels of a picture's marks drawn once by cairo, each on a
// small picture of its own, to be laid wherever they go: a symbol is centred
// on the corner of whole pixels, and a label lies at the same fraction of a
// pixel from its symbol, wherever it is.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "picture/map_scene.h"
#include "picture/mark_style.h"
#include "picture/tile_canvas.h"

namespace kestrel::picture {

// A picture cairo drew, cut to the pixels that hold paint.
struct StampImage {
  std::vector<std::uint32_t> pixels;
  Stamp stamp{nullptr, 0, 0, 0, 0, 0};
};

// The symbol a mark of this kind shows, if any.
std::optional<Symbol> symbolOf(MarkKind kind);

// Each symbol of each style that the marks show (styles are 16-bit).
class SymbolStamps {
 public:
  SymbolStamps(const MarkSizes& sizes, const std::vector<Colour>& colours, const std::vector<Mark>& marks);
  const Stamp& stamp(Symbol symbol, std::size_t style) const { return images_[slot(symbol, style)].stamp; }

 private:
  static constexpr std::size_t kSymbols = 3;
  static std::size_t slot(Symbol symbol, std::size_t style) { return style * kSymbols + std::size_t(symbol); }

  std::vector<StampImage> images_;
};

// Labels, each drawn on its first use. Not shared between threads; it
// forgets them all when they take too much memory.
class LabelStamps {
 public:
  explicit LabelStamps(const MarkSizes& sizes) : sizes_(sizes) {}
  // Its origin on the label's text entry.
  const Stamp& stamp(std::span<const std::string> lines);

 private:
  StampImage draw(std::span<const std::string> lines) const;

  const MarkSizes& sizes_;
  std::unordered_map<std::string, StampImage> made_;
  std::string key_;
  std::size_t bytes_ = 0;
};

}  // namespace kestrel::picture
