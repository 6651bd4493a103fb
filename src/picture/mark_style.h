// How the marks of a picture look, whichever painter lays them: the colour of
// each code, the sizes of lines and symbols in pixels, the symbols, and the
// labels of the text entries.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <cairo.h>

#include "picture/map_scene.h"
#include "picture/picture_layout.h"
#include "picture/pixel_coverage.h"

namespace kestrel::picture {

struct Colour {
  double red, green, blue;
  friend bool operator==(const Colour&, const Colour&) = default;
};

// The colour of a code, the same in every picture: codes 10, 20, 30, ...
// take the colours of a palette in turn, each hundred one more, and each
// unit steps five colours on, so that the codes of one ten differ from each
// other as well. A code's fraction is not looked at.
Colour codeColour(float code);
inline constexpr std::size_t kPaletteColours = 12;
// The place of a code's colour in the palette.
std::size_t paletteIndexOf(float code);

// A polygon's fill: its colour at this opacity over what lies below.
inline constexpr double kAreaOpacity = 0.22;
inline constexpr Colour kBackground{1, 1, 1};
inline constexpr Colour kInk{0.15, 0.15, 0.15};
inline constexpr Colour kSheet{0.62, 0.62, 0.62};
inline constexpr Colour kUnclassedInk{0.55, 0.55, 0.55};

void setColour(cairo_t* cr, const Colour& c, double alpha = 1);
// The colour of each style of a scene (of each of its codes).
std::vector<Colour> styleColours(const MapScene& scene);

// In pixels, from the picture's line width and marker size.
struct MarkSizes {
  explicit MarkSizes(const PictureLayout& layout);
  double line;           // the width of line entries
  double unclassedLine;  // of entries of no class
  double outline;        // of polygon outlines
  double dotRadius;      // the dots of position sets
  double markerRadius;   // single positions
  double markerEdge;     // the width of a marker's dark edge
  double squareHalf;     // half the side of a text entry's square
  double labelFont;      // the size of the labels' letters
  double labelLineStep;  // from one line of a label to the next
  double labelX, labelY; // from a text entry's position to its label's first baseline
  // The most a mark's paint reaches beyond its positions, labels aside.
  double reach;
};

// Where a position lands, in pixels; positions far outside the frame are held
// within the range of cairo's 24.8 fixed-point pixel coordinates.
PixelPoint pixelOf(const PictureLayout& layout, const Position& p);
// Where a symbol of a position is centred: on the corner of whole pixels
// nearest to it, so that a symbol drawn once can be laid anywhere.
PixelPoint symbolCentre(const PictureLayout& layout, const Position& p);
// The pixels marks are painted on: the map's area with a margin of three
// line widths, so that line-work on the sheet's edge shows whole, out to
// whole pixels and within the picture.
PixelRegion markRegion(const PictureLayout& layout);

enum class Symbol : std::uint8_t { kDot, kMarker, kSquare };

// A symbol of `colour` centred on (x, y).
void drawSymbol(cairo_t* cr, Symbol symbol, const Colour& colour, double x, double y, const MarkSizes& sizes);

// The text of a label as cairo takes it: bytes that are not UTF-8, and
// control characters, become U+FFFD.
std::string labelText(std::string_view bytes);
// Selects the labels' font on `cr`.
void selectLabelFont(cairo_t* cr, const MarkSizes& sizes);
// The lines of a label beside a text entry at (x, y), in ink; the label font
// selected.
void paintLabel(cairo_t* cr, std::span<const std::string> lines, double x, double y, const MarkSizes& sizes);
// How far, at most, a label's paint reaches right of and below and above its
// text entry's position.
struct LabelReach {
  double right, up, down;
};
LabelReach labelReach(std::span<const std::string> lines, const MarkSizes& sizes);

// The lines of a text entry's label: its words (textWords), or its number.
class LabelLines {
 public:
  LabelLines(const MapScene& scene, const Mark& mark);
  std::span<const std::string> lines() const {
    return words_ ? std::span<const std::string>(*words_) : std::span<const std::string>(&number_, 1);
  }

 private:
  const std::vector<std::string>* words_;
  std::string number_;
};

// The pixels within which a mark of the scene's map is painted.
Box paintBox(const MapScene& scene, const PictureLayout& layout, const MarkSizes& sizes, const Mark& mark);

}  // namespace kestrel::picture
