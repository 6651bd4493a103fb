// Where a map lands in a picture: the frame (in map units) scaled to the
// picture's width, y upwards, with a band above for the title and a band
// below for the scale bar and the legend.
#pragma once

#include <limits>
#include <optional>
#include <string>

#include "database/data_base.h"
#include "database/extent.h"

namespace kestrel::picture {

// A rectangle of the picture: in map units, as a frame or the box of marks,
// or in pixels.
struct Box {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  double width() const { return maxX - minX; }
  double height() const { return maxY - minY; }
  bool intersects(const Box& other) const {
    return minX <= other.maxX && other.minX <= maxX && minY <= other.maxY && other.minY <= maxY;
  }
};

// The extent of positions (not empty) as a box in map units.
inline Box boxOf(const Extent& extent) { return {extent.minX, extent.minY, extent.maxX, extent.maxY}; }

// What a picture frames: the sheet, the positions drawn, or a box given.
enum class FrameKind { kSheet, kData, kBox };
struct FrameChoice {
  FrameKind kind = FrameKind::kSheet;
  Box box;  // of kBox, in map units
};

// "sheet", "data" or "X1,Y1,X2,Y2", two opposite corners of a box that spans
// an area, in either order; none for anything else.
std::optional<FrameChoice> frameChoiceOf(const std::string& text);

// The frame of a map: the box of its sheet's corners, or of its positions
// when the corners span no area, grown to a unit square when that spans none
// either.
Box mapFrame(const CornerPositions& corners, const Box* positions);

// The frame chosen: the sheet's as mapFrame makes it, the box of the
// positions (the sheet's when there are none) grown as mapFrame grows it, or
// the box given.
Box chosenFrame(const FrameChoice& choice, const CornerPositions& corners, const Box* positions);

class PictureLayout {
 public:
  // `markerSize`: the width of a marker in map units; by default a 150th of
  // the frame's width. At most `mostHeight` rows: a taller map is narrowed
  // to fit.
  PictureLayout(const Box& frame, int width, std::optional<double> markerSize = std::nullopt,
                int mostHeight = std::numeric_limits<int>::max());

  int width() const { return width_; }
  int height() const { return height_; }
  // Pixels of the picture, from its top left corner.
  double pixelX(double x) const { return mapLeft_ + (x - frame_.minX) * scale_; }
  double pixelY(double y) const { return mapTop_ + (frame_.maxY - y) * scale_; }
  double scale() const { return scale_; }  // pixels per map unit
  // The map's area in pixels (minY the top row).
  Box mapArea() const { return {mapLeft_, mapTop_, mapLeft_ + frame_.width() * scale_, mapTop_ + frame_.height() * scale_}; }
  double margin() const { return margin_; }
  double titleBand() const { return titleBand_; }
  // The line width of line entries; every other size but the markers' follows it.
  double lineWidth() const { return lineWidth_; }
  // In pixels: the marker size at the picture's scale, held between
  // kSmallestMarkerRadius and kLargestMarkerRadius.
  double markerRadius() const { return markerRadius_; }

  static constexpr double kSmallestMarkerRadius = 1;
  static constexpr double kLargestMarkerRadius = 128;

 private:
  Box frame_;
  int width_;
  int height_ = 0;
  double margin_ = 0;
  double titleBand_ = 0;
  double mapLeft_ = 0;
  double mapTop_ = 0;
  double scale_ = 1;
  double lineWidth_ = 1;
  double markerRadius_ = 1;
};

}  // namespace kestrel::picture
