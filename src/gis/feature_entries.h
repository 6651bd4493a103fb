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

// The entries of `feature`, or false with why it cannot be written.
// `layerType` gives the default code of a feature without geometry.
bool featureEntries(const OGRFeature& feature, const EntryFields& fields, const DefaultCodes& defaults,
                    OGRwkbGeometryType layerType, FeatureEntries& entries, std::string& why);

}  // namespace kestrel::gis
