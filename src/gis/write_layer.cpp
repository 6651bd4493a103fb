/*
 * Takes the features of one layer, turns each into entries and adds them to the pending entries
 * shared by the dataset's layers; nothing reaches the disk here. CreateField must come before the
 * features that use the field, since it works out which fields hold an entry's code and values.
 * Changes the format forces on accepted features are counted along the way, and the dataset asks
 * for the warnings once, just before it writes.
 */
#include "gis/write_layer.h"

#include "gis/error_boundary.h"
#include "gis/layer_schema.h"
#include "gis/write_dataset.h"

namespace kestrel::gis {

WriteLayer::WriteLayer(GDALDataset& dataset, const std::string& indexPath, const char* name, OGRwkbGeometryType type,
                       const CreationSettings& settings, PendingEntries& pending)
    : dataset_(dataset),
      indexPath_(indexPath),
      definition_(new OGRFeatureDefn(name)),
      isNodes_(EQUAL(name, kNodesLayerName)),
      settings_(settings),
      pending_(pending) {
  // The layer holds one count on the definition and gives it back in its destructor, so features
  // still holding a count keep the definition alive.
  definition_->Reference();
  definition_->SetGeomType(type);
  SetDescription(name);
}

WriteLayer::~WriteLayer() { definition_->Release(); }

OGRErr WriteLayer::CreateField(OGRFieldDefn* field, int) {
  const char* name = field->GetNameRef();
  bool kept = EQUAL(name, kEntryField) || EQUAL(name, kCodeField) || EQUAL(name, kValueAField) ||
              EQUAL(name, kValueBField) || EQUAL(name, kClosedField);
  if (!kept && !isNodes_) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "KESTREL: %s: field '%s' of layer '%s' is not written: an entry keeps only its code, value_a and "
             "value_b",
             indexPath_.c_str(), name, GetDescription());
  }
  // Every field joins the layer, so that features can be set from their
  // source field by field; only the entry's own are read back out.
  definition_->AddFieldDefn(field);
  // The positions of the entry's fields are worked out anew after each addition, so the fields may
  // come in any order.
  fields_ = entryFieldsOf(*definition_);
  return OGRERR_NONE;
}

int WriteLayer::TestCapability(const char* capability) {
  return EQUAL(capability, OLCSequentialWrite) || EQUAL(capability, OLCCreateField);
}

std::string WriteLayer::featureName(const OGRFeature& feature) const {
  // ICreateFeature has already raised received_, so the first feature without a FID is named 0.
  GIntBig number = feature.GetFID() != OGRNullFID ? feature.GetFID() : received_ - 1;
  std::string name = std::string("layer '") + GetDescription() + "', feature " + std::to_string(number);
  if (fields_.entry >= 0 && feature.IsFieldSetAndNotNull(fields_.entry)) {
    name += std::string(" (entry ") + feature.GetFieldAsString(fields_.entry) + ")";
  }
  return name;
}

void WriteLayer::count(const FeatureEntries& entries, const FeatureNotes& notes) {
  if (notes.withoutGeometry) ++changes_.withoutGeometry;
  if (notes.zOrMDropped) ++changes_.withZOrM;
  if (notes.outerRingOnly) ++changes_.outerRingsOnly;
  // A feature of three parts adds 1 to ofSeveralParts and 3 to partEntries; one of a single part
  // adds to neither.
  if (entries.parts.size() > 1) {
    ++changes_.ofSeveralParts;
    changes_.partEntries += long(entries.parts.size());
  }
}

void WriteLayer::warnOfChanges() const {
  const char* layer = GetDescription();
  auto warn = [&](long count, const std::string& what) {
    if (count == 0) return;
    CPLError(CE_Warning, CPLE_AppDefined, "KESTREL: %s: layer '%s': %ld %s", indexPath_.c_str(), layer, count,
             what.c_str());
  };
  warn(changes_.withoutGeometry,
       "features without a geometry (null or empty) are passed over: an entry without positions would take its "
       "ends from its neighbours");
  warn(changes_.withZOrM, "features lose their z or m values: an entry holds x and y");
  warn(changes_.ofSeveralParts, "features of several parts are written as " + std::to_string(changes_.partEntries) +
                                    " entries, one a part, with the same code and values");
  warn(changes_.outerRingsOnly, "polygons with holes are written as their outer ring (HOLES=OUTER)");
}

OGRErr WriteLayer::ICreateFeature(OGRFeature* feature) {
  // Counted before anything can fail, so that refused features take a number too and later ones
  // keep their place in the source.
  ++received_;
  if (isNodes_) return OGRERR_NONE;
  std::string why;
  FeatureOutcome outcome = FeatureOutcome::kRefused;
  Place place{indexPath_};
  bool completed = runGuarded(place, [&] {
    FeatureEntries entries;
    FeatureNotes notes;
    outcome = featureEntries(*feature, fields_, settings_.defaults, definition_->GetGeomType(),
                             settings_.outerRingsOfHoles, entries, notes, why);
    // The conversion may succeed and the pending entries still refuse the result; `why` then
    // carries their reason. Counting comes last, so a refused feature does not show up in the
    // layer's warnings.
    if (outcome == FeatureOutcome::kEntries && !pending_.add(entries, why)) outcome = FeatureOutcome::kRefused;
    if (outcome != FeatureOutcome::kRefused) count(entries, notes);
  });
  if (!completed) return OGRERR_FAILURE;
  if (outcome == FeatureOutcome::kRefused) {
    CPLError(CE_Failure, CPLE_AppDefined, "KESTREL: %s: %s: %s", indexPath_.c_str(), featureName(*feature).c_str(),
             why.c_str());
    return OGRERR_FAILURE;
  }
  // A feature without a FID gets the number featureName would give it; one that came with a FID
  // keeps it.
  if (feature->GetFID() == OGRNullFID) feature->SetFID(received_ - 1);
  return OGRERR_NONE;
}

}  // namespace kestrel::gis
