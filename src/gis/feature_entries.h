// What a feature written to a data base becomes: one entry for each part of
// its geometry, with the code of its `code` field (or the default code of its
// geometry type) and the values of its `value_a` and `value_b` fields. The
// geometry must suit the code's class; coordinates are rounded to the
// nearest single.
#pragma once

#include <string>

#include <ogr_feature.h>

#include "gis/pending_entries.h"

namespace kestrel::gis {

// The codes of features that carry no code, by geometry type.
struct DefaultCodes {
  float line = 1;
  float point = 100;
  float multiPoint = 300;
  float polygon = 400;
};

// Where a layer's own fields are among its fields; -1 when it has none.
struct EntryFields {
  int entry = -1;
  int code = -1;
  int valueA = -1;
  int valueB = -1;
  int closed = -1;
};
EntryFields entryFieldsOf(const OGRFeatureDefn& definition);

enum class FeatureOutcome {
  kEntries,     // `entries` holds what to write
  kPassedOver,  // nothing to write: a feature without a geometry
  kRefused,     // `why` says why it cannot be written
};

// What the feature lost on the way, for the layer's warnings.
struct FeatureNotes {
  bool withoutGeometry = false;
  bool zOrMDropped = false;
  bool outerRingOnly = false;
};

// The entries of `feature`. A feature without a geometry (null or empty) is
// passed over, unless it carries an `entry` field: read from a data base, it
// is an entry of no position there, and comes back as one, so that a round
// trip gives the same files. `layerType` gives the default code of a feature
// without geometry; a polygon with holes is refused unless `outerRings`
// says to keep its outer ring.
FeatureOutcome featureEntries(const OGRFeature& feature, const EntryFields& fields, const DefaultCodes& defaults,
                              OGRwkbGeometryType layerType, bool outerRings, FeatureEntries& entries,
                              FeatureNotes& notes, std::string& why);

}  // namespace kestrel::gis
