// The layers a data base shows in a GIS: one for the entries of each code
// class, each with its own geometry type, one for the open pieces of polygon
// outlines, and one for the node file; and the names of their fields.
#pragma once

#include <array>
#include <cstdint>

#include <ogr_core.h>

#include "database/code_class.h"

namespace kestrel::gis {

// The entries of a polygon code that are no closed outline (not isClosedRing:
// pieces that fragment cut, or rings of fewer than three positions) are
// served as line strings in a layer of their own, polygon_pieces, so that
// every layer has one geometry type that every reader takes.
enum class EntryLayer : std::uint8_t {
  kLines,
  kSinglePositions,
  kPositionSets,
  kPolygons,
  kPolygonPieces,
  kTexts,
  kUnclassed
};
inline constexpr int kEntryLayerCount = 7;
inline constexpr std::array<EntryLayer, kEntryLayerCount> kEntryLayers = {
    EntryLayer::kLines,         EntryLayer::kSinglePositions, EntryLayer::kPositionSets, EntryLayer::kPolygons,
    EntryLayer::kPolygonPieces, EntryLayer::kTexts,           EntryLayer::kUnclassed};

// The layer of an entry by its code's class; for polygons the outline decides
// between kPolygons and kPolygonPieces.
EntryLayer entryLayerOf(CodeClass codeClass);
inline int layerIndex(EntryLayer layer) { return static_cast<int>(layer); }
const char* layerName(EntryLayer layer);
// Single positions are points; when an entry of a single-position code holds
// more than one position, its layer is a multipoint layer so that none is lost.
OGRwkbGeometryType layerGeometryType(EntryLayer layer, bool singlePositionsHoldMore);

inline constexpr char kNodesLayerName[] = "nodes";

// Fields of the entry layers; `closed` only on the layers of line-work:
// whether the stored entry repeats its first position as its last. An entry
// of line-work of one position is served as a line of that position twice
// (a line string of one position is one no reader takes), with `closed` 0,
// so that it is written back as the one position.
inline constexpr char kEntryField[] = "entry";
inline constexpr char kCodeField[] = "code";
inline constexpr char kValueAField[] = "value_a";
inline constexpr char kValueBField[] = "value_b";
inline constexpr char kClosedField[] = "closed";
inline bool hasClosedField(EntryLayer layer) {
  return layer == EntryLayer::kLines || layer == EntryLayer::kPolygons || layer == EntryLayer::kPolygonPieces;
}
// Fields of the nodes layer.
inline constexpr char kNodeField[] = "node";
inline constexpr char kEndCountField[] = "end_count";

// Dataset metadata items of the title record and the four corners.
inline constexpr char kTitleItem[] = "TITLE";
const char* cornerItem(int corner);  // CORNER_1 to CORNER_4 for corner 0 to 3

}  // namespace kestrel::gis
