// The layers a data base shows in a GIS: one for the entries of each code
// class, each with its own geometry type, and one for the node file; and the
// names of their fields.
#pragma once

#include <array>

#include <ogr_core.h>

#include "database/code_class.h"

namespace kestrel::gis {

enum class EntryLayer { kLines, kSinglePositions, kPositionSets, kPolygons, kTexts, kUnclassed };
inline constexpr int kEntryLayerCount = 6;
inline constexpr std::array<EntryLayer, kEntryLayerCount> kEntryLayers = {
    EntryLayer::kLines, EntryLayer::kSinglePositions, EntryLayer::kPositionSets,
    EntryLayer::kPolygons, EntryLayer::kTexts, EntryLayer::kUnclassed};

EntryLayer entryLayerOf(CodeClass codeClass);
inline int layerIndex(EntryLayer layer) { return static_cast<int>(layer); }
const char* layerName(EntryLayer layer);
// Single positions are points; when an entry of a single-position code holds
// more than one position, its layer is a multipoint layer so that none is lost.
OGRwkbGeometryType layerGeometryType(EntryLayer layer, bool singlePositionsHoldMore);

inline constexpr char kNodesLayerName[] = "nodes";

// Fields of the entry layers; `closed` only on polygons: whether the stored
// entry repeats its first position as its last (OGR's rings are always closed).
inline constexpr char kEntryField[] = "entry";
inline constexpr char kCodeField[] = "code";
inline constexpr char kValueAField[] = "value_a";
inline constexpr char kValueBField[] = "value_b";
inline constexpr char kClosedField[] = "closed";
// Fields of the nodes layer.
inline constexpr char kNodeField[] = "node";
inline constexpr char kEndCountField[] = "end_count";

// Dataset metadata items of the title record and the four corners.
inline constexpr char kTitleItem[] = "TITLE";
const char* cornerItem(int corner);  // CORNER_1 to CORNER_4 for corner 0 to 3

}  // namespace kestrel::gis
