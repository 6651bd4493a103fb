// A layer of a data base being written. Its features become entries (see
// feature_entries.h), except on a layer named `nodes`, as read from a data
// base: the node file is always built anew, so those features are taken and
// set aside. What the format changes on the way (geometries passed over,
// z and m values dropped, features of several parts, outer rings kept of
// polygons with holes) is counted and said once for the layer, when the data
// base is written.
#pragma once

#include <string>

#include <ogrsf_frmts.h>

#include "gis/feature_entries.h"
#include "gis/pending_entries.h"

namespace kestrel::gis {

struct CreationSettings;

class WriteLayer final : public OGRLayer {
 public:
  WriteLayer(GDALDataset& dataset, const std::string& indexPath, const char* name, OGRwkbGeometryType type,
             const CreationSettings& settings, PendingEntries& pending);
  ~WriteLayer() override;

  OGRFeatureDefn* GetLayerDefn() override { return definition_; }
  void ResetReading() override {}
  OGRFeature* GetNextFeature() override { return nullptr; }  // written, never read back
  OGRErr CreateField(OGRFieldDefn* field, int approximateOk) override;
  int TestCapability(const char* capability) override;
  GDALDataset* GetDataset() override { return &dataset_; }

  // One warning for each kind of change the layer's features went through.
  void warnOfChanges() const;

 protected:
  OGRErr ICreateFeature(OGRFeature* feature) override;

 private:
  // "layer 'roads', feature 3 (entry 4)" for a message: the feature's FID, or
  // else its number among the layer's features counted from 0, as GDAL
  // numbers the features of a file it reads.
  std::string featureName(const OGRFeature& feature) const;
  void count(const FeatureEntries& entries, const FeatureNotes& notes);

  GDALDataset& dataset_;
  const std::string& indexPath_;
  OGRFeatureDefn* definition_;
  bool isNodes_;
  const CreationSettings& settings_;
  PendingEntries& pending_;
  EntryFields fields_;
  GIntBig received_ = 0;
  struct Changes {
    long withoutGeometry = 0;
    long withZOrM = 0;
    long ofSeveralParts = 0;
    long partEntries = 0;
    long outerRingsOnly = 0;
  } changes_;
};

}  // namespace kestrel::gis
