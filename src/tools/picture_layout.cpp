#include "tools/picture_layout.h"

#include <algorithm>
#include <cmath>

namespace kestrel::tools {

namespace {

// A map far taller than wide would make a picture of a great many rows: its
// height stops at this many times the width, the map narrowed to fit.
constexpr double kTallestAspect = 4;

}  // namespace

Box mapFrame(const CornerPositions& corners, const Box* positions) {
  Box frame{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (Position corner : corners) {
    frame.minX = std::min<double>(frame.minX, corner.x);
    frame.maxX = std::max<double>(frame.maxX, corner.x);
    frame.minY = std::min<double>(frame.minY, corner.y);
    frame.maxY = std::max<double>(frame.maxY, corner.y);
  }
  if ((frame.width() <= 0 || frame.height() <= 0) && positions) frame = *positions;
  // Half a unit each way, or more where half a unit is lost in the size of
  // the numbers.
  auto grow = [](double& low, double& high) {
    double pad = std::max(0.5, std::fabs(low) * 1e-6);
    low -= pad;
    high += pad;
  };
  if (frame.width() <= 0) grow(frame.minX, frame.maxX);
  if (frame.height() <= 0) grow(frame.minY, frame.maxY);
  return frame;
}

PictureLayout::PictureLayout(const Box& frame, int width, int mostHeight) : frame_(frame), width_(width) {
  margin_ = std::max(6.0, std::round(width * 0.025));
  titleBand_ = std::max(18.0, std::round(width * 0.045));
  double bottomBand = std::max(22.0, std::round(width * 0.055));
  mapTop_ = margin_ + titleBand_;
  double mapWidth = width - 2 * margin_;
  scale_ = mapWidth / frame.width();
  double mapHeight = frame.height() * scale_;
  double tallest = std::min(kTallestAspect * width, std::floor(mostHeight - mapTop_ - bottomBand));
  if (mapHeight > tallest) {
    scale_ = tallest / frame.height();
    mapHeight = frame.height() * scale_;
  }
  mapLeft_ = (width - frame.width() * scale_) / 2;
  height_ = std::min(mostHeight, static_cast<int>(std::ceil(mapTop_ + mapHeight + bottomBand)));
  lineWidth_ = std::max(1.0, width / 480.0);
}

}  // namespace kestrel::tools
