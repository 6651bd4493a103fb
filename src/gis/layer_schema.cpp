/*
 * Holds the fixed mappings from code class to layer, and from layer to name and geometry type. The
 * functions keep no state, and the strings they return are literals, so a caller never frees them.
 */
#include "gis/layer_schema.h"

namespace kestrel::gis {

EntryLayer entryLayerOf(CodeClass codeClass) {
  switch (codeClass) {
    case CodeClass::kLine: return EntryLayer::kLines;
    case CodeClass::kSinglePosition: return EntryLayer::kSinglePositions;
    case CodeClass::kMultiPosition: return EntryLayer::kPositionSets;
    case CodeClass::kPolygon: return EntryLayer::kPolygons;
    case CodeClass::kText: return EntryLayer::kTexts;
    case CodeClass::kNone: break;
  }
  // kNone and values outside the enumeration end here, so an entry of an unknown class still gets
  // a layer.
  return EntryLayer::kUnclassed;
}

const char* layerName(EntryLayer layer) {
  switch (layer) {
    case EntryLayer::kLines: return "lines";
    case EntryLayer::kSinglePositions: return "single_positions";
    case EntryLayer::kPositionSets: return "position_sets";
    case EntryLayer::kPolygons: return "polygons";
    case EntryLayer::kPolygonPieces: return "polygon_pieces";
    case EntryLayer::kTexts: return "texts";
    case EntryLayer::kUnclassed: break;
  }
  return "unclassed";
}

OGRwkbGeometryType layerGeometryType(EntryLayer layer, bool singlePositionsHoldMore) {
  switch (layer) {
    case EntryLayer::kLines:
    case EntryLayer::kPolygonPieces: return wkbLineString;
    case EntryLayer::kSinglePositions: return singlePositionsHoldMore ? wkbMultiPoint : wkbPoint;
    case EntryLayer::kPolygons: return wkbPolygon;
    // Position sets, texts and unclassed entries: a multipoint takes one position as well as many.
    default: return wkbMultiPoint;
  }
}

const char* cornerItem(int corner) {
  static constexpr const char* kItems[] = {"CORNER_1", "CORNER_2", "CORNER_3", "CORNER_4"};
  // The index is used as it comes; the caller must keep it within 0 to 3.
  return kItems[corner];
}

}  // namespace kestrel::gis
