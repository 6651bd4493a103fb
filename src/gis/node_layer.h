// The node file as a layer of points: feature id and `node` the node's
// number, `end_count` how many ends of line-work lie there. The node file is
// small (at most 32767 nodes) and is read whole when the data base is opened.
#pragma once

#include <vector>

#include <ogrsf_frmts.h>

#include "database/node_file.h"

namespace kestrel::gis {

class NodeLayerReader final : public OGRLayer, public OGRGetNextFeatureThroughRaw<NodeLayerReader> {
  DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(NodeLayerReader)

 public:
  NodeLayerReader(GDALDataset& dataset, std::vector<NodeRecord> nodes);
  ~NodeLayerReader() override;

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
  OGRFeature* featureOf(std::size_t index) const;

  GDALDataset& dataset_;
  std::vector<NodeRecord> nodes_;
  OGRFeatureDefn* definition_;
  std::size_t next_ = 0;
};

// The nodes of a node file, never more than its whole records hold after
// record 1 (with a warning when its nodeCount claims more or is negative).
std::vector<NodeRecord> readHeldNodes(RandomFile& file, std::uint64_t wholeRecords, const std::string& path);

}  // namespace kestrel::gis
