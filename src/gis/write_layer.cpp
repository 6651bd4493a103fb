/*
 * Turns each feature given to a layer into entries and adds them to the PendingEntries object the
 * layer was constructed with. CreateField has to see the fields before the features come, because
 * it works out the field positions that ICreateFeature hands to featureEntries. A feature that
 * cannot become entries fails with a message naming it, built by featureName.
 */
#include "gis/write_layer.h"

#include "gis/error_boundary.h"
#include "gis/layer_schema.h"

namespace kestrel::gis {

// indexPath and pending are kept as references, so both objects must outlive the layer.
WriteLayer::WriteLayer(GDALDataset& dataset, const std::string& indexPath, const char* name, OGRwkbGeometryType type,
                       const DefaultCodes& defaults, PendingEntries& pending)
    : dataset_(dataset),
      indexPath_(indexPath),
      definition_(new OGRFeatureDefn(name)),
      isNodes_(EQUAL(name, kNodesLayerName)),
      defaults_(defaults),
      pending_(pending) {
  // The layer's own reference, given back in the destructor; a definition that others still
  // reference outlives the layer.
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
  // Worked out again after each field, so that the positions match the definition as it now
  // stands.
  fields_ = entryFieldsOf(*definition_);
  return OGRERR_NONE;
}

int WriteLayer::TestCapability(const char* capability) {
  return EQUAL(capability, OLCSequentialWrite) || EQUAL(capability, OLCCreateField);
}

// The number is the feature's place in this layer, counted from 1; the brackets are left out when
// it has neither FID nor entry.
std::string WriteLayer::featureName(const OGRFeature& feature) const {
  std::string name = std::string("layer '") + GetDescription() + "', feature " + std::to_string(received_);
  std::string ids;
  if (feature.GetFID() != OGRNullFID) ids = "FID " + std::to_string(feature.GetFID());
  if (fields_.entry >= 0 && feature.IsFieldSetAndNotNull(fields_.entry)) {
    if (!ids.empty()) ids += ", ";
    ids += std::string("entry ") + feature.GetFieldAsString(fields_.entry);
  }
  return ids.empty() ? name : name + " (" + ids + ")";
}

OGRErr WriteLayer::ICreateFeature(OGRFeature* feature) {
  // Counted before anything can fail, so refused features keep their number too.
  ++received_;
  if (isNodes_) return OGRERR_NONE;
  std::string why;
  bool added = false;
  Place place{indexPath_};
  bool completed = runGuarded(place, [&] {
    FeatureEntries entries;
    // The entries are added only if the whole feature could be converted.
    added = featureEntries(*feature, fields_, defaults_, definition_->GetGeomType(), entries, why) &&
            pending_.add(std::move(entries), why);
  });
  if (!completed) return OGRERR_FAILURE;
  if (!added) {
    CPLError(CE_Failure, CPLE_AppDefined, "KESTREL: %s: %s: %s", indexPath_.c_str(), featureName(*feature).c_str(),
             why.c_str());
    return OGRERR_FAILURE;
  }
  return OGRERR_NONE;
}

}  // namespace kestrel::gis
