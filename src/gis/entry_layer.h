// A layer of the entries of one code class, read from the files on demand:
// the feature id is the entry number.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <ogrsf_frmts.h>

#include "database/data_base.h"
#include "database/data_base_files.h"
#include "gis/error_boundary.h"
#include "gis/layer_schema.h"

namespace kestrel::gis {

class EntryLayerReader final : public OGRLayer, public OGRGetNextFeatureThroughRaw<EntryLayerReader> {
  DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(EntryLayerReader)

 public:
  // `entries`: the layer's entry numbers, ascending, all of them readable
  // when catalogued; both outlive the layer.
  EntryLayerReader(GDALDataset& dataset, DataBase& db, EntryLayer layer, OGRwkbGeometryType geometryType,
                   const std::vector<std::uint32_t>& entries);
  ~EntryLayerReader() override;

  OGRFeatureDefn* GetLayerDefn() override { return definition_; }
  void ResetReading() override { next_ = 0; }
  OGRFeature* GetNextRawFeature();
  OGRFeature* GetFeature(GIntBig fid) override;
  OGRErr SetNextByIndex(GIntBig index) override;
  GIntBig GetFeatureCount(int force) override;
  OGRErr GetExtent(OGREnvelope* extent, int force) override;
  OGRErr GetExtent(int geometryField, OGREnvelope* extent, int force) override;
  int TestCapability(const char* capability) override;
  GDALDataset* GetDataset() override { return &dataset_; }

 private:
  bool filtered() const { return m_poFilterGeom != nullptr || m_poAttrQuery != nullptr; }
  // Entry k's record and positions into record_ and positions_; false when
  // the files no longer let it be read (a warning or an error says why).
  bool readEntryAndPositions(std::uint32_t k);
  OGRFeature* featureOf(std::uint32_t k);

  GDALDataset& dataset_;
  DataBase& db_;
  EntryLayer layer_;
  const std::vector<std::uint32_t>& entries_;
  OGRFeatureDefn* definition_;
  std::size_t next_ = 0;  // index into entries_ of the next feature read
  Place place_;
  EntryRecord record_;
  std::vector<Position> positions_;
};

}  // namespace kestrel::gis
