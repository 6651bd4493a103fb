// The node file as a layer of points: feature id and `node` the node's
// number, `end_count` how many ends of line-work lie there. The node file is
// small (at most 32767 nodes): its count is read when the data base is
// opened, its nodes when they are first asked for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <ogrsf_frmts.h>

#include "gis/read_layer.h"

#include "database/node_file.h"

namespace kestrel::gis {

class ReadDataSet;

class NodeLayerReader final : public ReadLayer, public OGRGetNextFeatureThroughRaw<NodeLayerReader> {
  DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(NodeLayerReader)

 public:
  NodeLayerReader(ReadDataSet& dataset, const std::string& path, long count);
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

 private:
  bool filtered() const { return m_poFilterGeom != nullptr || m_poAttrQuery != nullptr; }
  // The nodes, read on first use; none after reporting why not.
  const std::vector<NodeRecord>* nodes();
  OGRFeature* featureOf(std::size_t index);

  std::string path_;
  long count_;
  std::optional<std::vector<NodeRecord>> nodes_;
  bool failed_ = false;
  OGRFeatureDefn* definition_;
  std::size_t next_ = 0;
};

// How many nodes the node file holds: its nodeCount, but never more than its
// whole records hold after record 1 (with a warning when its nodeCount claims
// more or is negative). Raises the error of a failed read.
long heldNodeCount(const std::string& path);
// Nodes 1 to `count` of the node file.
std::vector<NodeRecord> readNodes(const std::string& path, long count);

}  // namespace kestrel::gis
