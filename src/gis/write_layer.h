// A layer of a data base being written. Its features become entries (see
// feature_entries.h), except on a layer named `nodes`, as read from a data
// base: the node file is always built anew, so those features are taken and
// set aside.
#pragma once

#include <string>

#include <ogrsf_frmts.h>

#include "gis/feature_entries.h"
#include "gis/pending_entries.h"

namespace kestrel::gis {

class WriteLayer final : public OGRLayer {
 public:
  WriteLayer(GDALDataset& dataset, const std::string& indexPath, const char* name, OGRwkbGeometryType type,
             const DefaultCodes& defaults, PendingEntries& pending);
  ~WriteLayer() override;

  OGRFeatureDefn* GetLayerDefn() override { return definition_; }
  void ResetReading() override {}
  OGRFeature* GetNextFeature() override { return nullptr; }  // written, never read back
  OGRErr CreateField(OGRFieldDefn* field, int approximateOk) override;
  int TestCapability(const char* capability) override;
  GDALDataset* GetDataset() override { return &dataset_; }

 protected:
  OGRErr ICreateFeature(OGRFeature* feature) override;

 private:
  // "layer 'roads', feature 3 (FID 17, entry 4)" for a message.
  std::string featureName(const OGRFeature& feature) const;

  GDALDataset& dataset_;
  const std::string& indexPath_;
  OGRFeatureDefn* definition_;
  bool isNodes_;
  DefaultCodes defaults_;
  PendingEntries& pending_;
  EntryFields fields_;
  long received_ = 0;
};

}  // namespace kestrel::gis
