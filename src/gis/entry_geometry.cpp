/*
 * Builds the OGR geometry for one entry's positions. entryGeometry picks the builder by layer, and
 * the line and polygon builders go through setPoints, which copies the positions into the caller's
 * scratch. OGR copies them again into the geometry, so scratch is free for the next entry as soon
 * as a call returns.
 */
#include "gis/entry_geometry.h"

namespace kestrel::gis {

namespace {

void setPoints(OGRSimpleCurve& curve, std::span<const Position> positions, std::vector<OGRRawPoint>& scratch) {
  scratch.resize(positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i) scratch[i] = {positions[i].x, positions[i].y};
  curve.setPoints(static_cast<int>(scratch.size()), scratch.data());
}

std::unique_ptr<OGRGeometry> polygonOf(std::span<const Position> positions, std::vector<OGRRawPoint>& scratch) {
  auto polygon = std::make_unique<OGRPolygon>();
  auto ring = std::make_unique<OGRLinearRing>();
  setPoints(*ring, positions, scratch);
  // Only closed outlines reach this layer; a ring is closed for OGR all the same.
  if (!repeatsFirstPosition(positions)) ring->closeRings();
  // The polygon takes ownership of the ring here, so the pointer must let go of it.
  polygon->addRingDirectly(ring.release());
  return polygon;
}

std::unique_ptr<OGRGeometry> multiPointOf(std::span<const Position> positions) {
  auto points = std::make_unique<OGRMultiPoint>();
  for (Position p : positions) points->addGeometryDirectly(new OGRPoint(p.x, p.y));
  return points;
}

// Reads positions[0] without a check, so the caller must have at least one position.
std::unique_ptr<OGRGeometry> pointOf(std::span<const Position> positions) {
  return std::make_unique<OGRPoint>(positions[0].x, positions[0].y);
}

}  // namespace

bool repeatsFirstPosition(std::span<const Position> positions) {
  return positions.size() >= 2 && positions.back() == positions.front();
}

std::unique_ptr<OGRGeometry> entryGeometry(EntryLayer layer, OGRwkbGeometryType geometryType,
                                           std::span<const Position> positions, std::vector<OGRRawPoint>& scratch) {
  switch (layer) {
    case EntryLayer::kLines:
    case EntryLayer::kPolygonPieces: {
      auto line = std::make_unique<OGRLineString>();
      setPoints(*line, positions, scratch);
      // setPoints has already given the line its one position; the same position again makes two,
      // the fewest a line string needs.
      if (positions.size() == 1) line->addPoint(positions[0].x, positions[0].y);
      return line;
    }
    case EntryLayer::kPolygons: return polygonOf(positions, scratch);
    case EntryLayer::kSinglePositions:
      if (geometryType == wkbPoint) return pointOf(positions);
      return multiPointOf(positions);
    default: return multiPointOf(positions);
  }
}

}  // namespace kestrel::gis
