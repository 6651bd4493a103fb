/*
 * Builds the OGR geometry for an entry's positions, choosing the kind by layer and, for single
 * positions, by the layer's geometry type. An entry without positions becomes an empty geometry of
 * that kind, not a null pointer. The caller owns the result.
 */
#include "gis/entry_geometry.h"


namespace kestrel::gis {

namespace {

// With closeRing the first position is appended again, so positions must not be empty then;
// polygonOf returns before this call for an empty entry.
void setPoints(OGRSimpleCurve& curve, std::span<const Position> positions, bool closeRing) {
  int count = static_cast<int>(positions.size());
  // FALSE skips zeroing the new points, as the lines below fill them in.
  curve.setNumPoints(count + (closeRing ? 1 : 0), FALSE);
  for (int i = 0; i < count; ++i) curve.setPoint(i, positions[std::size_t(i)].x, positions[std::size_t(i)].y);
  if (closeRing) curve.setPoint(count, positions[0].x, positions[0].y);
}

std::unique_ptr<OGRGeometry> polygonOf(std::span<const Position> positions) {
  auto polygon = std::make_unique<OGRPolygon>();
  if (positions.empty()) return polygon;
  auto ring = std::make_unique<OGRLinearRing>();
  // Four distinct corners become a ring of 5 points; five positions whose last equals the first
  // stay 5.
  setPoints(*ring, positions, !repeatsFirstPosition(positions));
  polygon->addRingDirectly(ring.release());
  return polygon;
}

std::unique_ptr<OGRGeometry> multiPointOf(std::span<const Position> positions) {
  auto points = std::make_unique<OGRMultiPoint>();
  for (Position p : positions) points->addGeometryDirectly(new OGRPoint(p.x, p.y));
  return points;
}

std::unique_ptr<OGRGeometry> pointOf(std::span<const Position> positions) {
  if (positions.empty()) return std::make_unique<OGRPoint>();  // POINT EMPTY
  return std::make_unique<OGRPoint>(positions[0].x, positions[0].y);
}

}  // namespace

bool repeatsFirstPosition(std::span<const Position> positions) {
  // The size test comes first because back and front are undefined on an empty span, and it keeps
  // a lone position from counting as closed.
  return positions.size() >= 2 && positions.back() == positions.front();
}

std::unique_ptr<OGRGeometry> entryGeometry(EntryLayer layer, OGRwkbGeometryType geometryType,
                                           std::span<const Position> positions) {
  switch (layer) {
    case EntryLayer::kLines: {
      auto line = std::make_unique<OGRLineString>();
      setPoints(*line, positions, false);
      return line;
    }
    case EntryLayer::kPolygons: return polygonOf(positions);
    case EntryLayer::kSinglePositions:
      if (geometryType == wkbPoint) return pointOf(positions);
      return multiPointOf(positions);
    default: return multiPointOf(positions);
  }
}

}  // namespace kestrel::gis
