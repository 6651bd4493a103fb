#include "picture/picture_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kestrel::picture {

namespace {

// A map far taller than wide would make a picture of a great many rows: its
// height stops at this many times the width, the map narrowed to fit.
constexpr double kTallestAspect = 4;
// The default marker: this many of them side by side fill the frame's width.
constexpr double kMarkersAcrossFrame = 150;

// Half a unit each way, or more where half a unit is lost in the size of the
// numbers, wherever the box spans no width or no height.
Box grownToArea(Box box) {
  auto grow = [](double& low, double& high) {
    double pad = std::max(0.5, std::fabs(low) * 1e-6);
    low -= pad;
    high += pad;
  };
  if (box.width() <= 0) grow(box.minX, box.maxX);
  if (box.height() <= 0) grow(box.minY, box.maxY);
  return box;
}

Box sheetBox(const CornerPositions& corners) {
  Box box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (Position corner : corners) {
    box.minX = std::min<double>(box.minX, corner.x);
    box.maxX = std::max<double>(box.maxX, corner.x);
    box.minY = std::min<double>(box.minY, corner.y);
    box.maxY = std::max<double>(box.maxY, corner.y);
  }
  return box;
}

// Four finite numbers separated by commas, nothing else.
std::optional<Box> boxOf(const std::string& text) {
  double values[4];
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && (at == end || *at++ != ',')) return std::nullopt;
    auto [next, error] = std::from_chars(at, end, values[i]);
    if (error != std::errc() || !std::isfinite(values[i])) return std::nullopt;
    at = next;
  }
  if (at != end) return std::nullopt;
  Box box{std::min(values[0], values[2]), std::min(values[1], values[3]), std::max(values[0], values[2]),
          std::max(values[1], values[3])};
  if (box.width() <= 0 || box.height() <= 0) return std::nullopt;
  return box;
}

}  // namespace

std::optional<FrameChoice> frameChoiceOf(const std::string& text) {
  if (text == "sheet") return FrameChoice{FrameKind::kSheet, {}};
  if (text == "data") return FrameChoice{FrameKind::kData, {}};
  if (std::optional<Box> box = boxOf(text)) return FrameChoice{FrameKind::kBox, *box};
  return std::nullopt;
}

Box mapFrame(const CornerPositions& corners, const Box* positions) {
  Box frame = sheetBox(corners);
  if ((frame.width() <= 0 || frame.height() <= 0) && positions) frame = *positions;
  return grownToArea(frame);
}

Box chosenFrame(const FrameChoice& choice, const CornerPositions& corners, const Box* positions) {
  switch (choice.kind) {
    case FrameKind::kSheet: break;
    case FrameKind::kData:
      if (positions) return grownToArea(*positions);
      break;
    case FrameKind::kBox: return choice.box;
  }
  return mapFrame(corners, positions);
}

PictureLayout::PictureLayout(const Box& frame, int width, std::optional<double> markerSize, int mostHeight)
    : frame_(frame), width_(width) {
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
  double size = markerSize.value_or(frame.width() / kMarkersAcrossFrame);
  markerRadius_ = std::clamp(0.5 * size * scale_, kSmallestMarkerRadius, kLargestMarkerRadius);
}

}  // namespace kestrel::picture
