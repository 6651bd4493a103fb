/*
 * Serves nodes held in memory as point features, each built anew when asked for. Sequential
 * reading moves next_ through the vector, and resetting or seeking only sets that index. When a
 * filter is set, counting and seeking go to OGRLayer, which goes by the features that pass it.
 * readHeldNodes prepares the vector beforehand.
 */
#include "gis/node_layer.h"

#include <memory>

#include "gis/layer_schema.h"

namespace kestrel::gis {

namespace {

// These follow the order of the AddFieldDefn calls in the constructor; change both together.
enum FieldIndex { kNodeIndex, kEndCountIndex };

}  // namespace

NodeLayerReader::NodeLayerReader(GDALDataset& dataset, std::vector<NodeRecord> nodes)
    : dataset_(dataset), nodes_(std::move(nodes)), definition_(new OGRFeatureDefn(kNodesLayerName)) {
  // A new definition has a reference count of 0. This takes the layer's own reference, which the
  // destructor releases; features still alive keep theirs.
  definition_->Reference();
  definition_->SetGeomType(wkbPoint);
  OGRFieldDefn node(kNodeField, OFTInteger);
  OGRFieldDefn endCount(kEndCountField, OFTInteger);
  definition_->AddFieldDefn(&node);
  definition_->AddFieldDefn(&endCount);
  SetDescription(definition_->GetName());
}

NodeLayerReader::~NodeLayerReader() { definition_->Release(); }

OGRFeature* NodeLayerReader::featureOf(std::size_t index) const {
  const NodeRecord& node = nodes_[index];
  auto feature = std::make_unique<OGRFeature>(definition_);
  // Nodes are numbered from 1: index 0 is node 1.
  auto number = static_cast<int>(index + 1);
  feature->SetFID(number);
  feature->SetField(kNodeIndex, number);
  feature->SetField(kEndCountIndex, int(node.endCount));
  feature->SetGeometryDirectly(new OGRPoint(node.x, node.y));
  return feature.release();
}

OGRFeature* NodeLayerReader::GetNextRawFeature() {
  if (next_ >= nodes_.size()) return nullptr;
  return featureOf(next_++);
}

OGRFeature* NodeLayerReader::GetFeature(GIntBig fid) {
  // The test for less than 1 comes first, so only a positive id is converted to unsigned.
  if (fid < 1 || std::uint64_t(fid) > nodes_.size()) return nullptr;
  return featureOf(std::size_t(fid - 1));
}

OGRErr NodeLayerReader::SetNextByIndex(GIntBig index) {
  if (filtered()) return OGRLayer::SetNextByIndex(index);
  if (index < 0 || std::uint64_t(index) > nodes_.size()) return OGRERR_FAILURE;
  next_ = std::size_t(index);
  return OGRERR_NONE;
}

GIntBig NodeLayerReader::GetFeatureCount(int force) {
  if (filtered()) return OGRLayer::GetFeatureCount(force);
  return static_cast<GIntBig>(nodes_.size());
}

OGRErr NodeLayerReader::GetExtent(OGREnvelope* extent, int) {
  // With no nodes there is no extent, and the caller's envelope stays untouched. Otherwise it
  // covers every node, whatever filter is set.
  if (nodes_.empty()) return OGRERR_FAILURE;
  OGREnvelope all;
  for (const NodeRecord& node : nodes_) all.Merge(node.x, node.y);
  *extent = all;
  return OGRERR_NONE;
}

OGRErr NodeLayerReader::GetExtent(int geometryField, OGREnvelope* extent, int force) {
  if (geometryField == 0) return GetExtent(extent, force);
  return OGRLayer::GetExtent(geometryField, extent, force);
}

int NodeLayerReader::TestCapability(const char* capability) {
  if (EQUAL(capability, OLCRandomRead) || EQUAL(capability, OLCFastGetExtent)) return TRUE;
  // These are fast only without a filter; with one, the base class has to go through the features.
  if (EQUAL(capability, OLCFastFeatureCount) || EQUAL(capability, OLCFastSetNextByIndex)) return !filtered();
  return FALSE;
}

std::vector<NodeRecord> readHeldNodes(RandomFile& file, std::uint64_t wholeRecords, const std::string& path) {
  std::int16_t nodeCount = 0;
  std::vector<NodeRecord> nodes = readNodeFile(file, nodeCount);
  // Record 1 is the header, so 10 whole records hold at most 9 nodes. The test for 0 keeps the
  // unsigned subtraction from wrapping round.
  std::uint64_t held = wholeRecords > 0 ? wholeRecords - 1 : 0;
  if (nodeCount < 0) {
    CPLError(CE_Warning, CPLE_AppDefined, "KESTREL: %s: the node count is %d: no nodes are read", path.c_str(),
             int(nodeCount));
  } else if (nodes.size() > held) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "KESTREL: %s: the node count is %d, the file holds %llu: the rest are not read", path.c_str(),
             int(nodeCount), static_cast<unsigned long long>(held));
    nodes.resize(held);
  }
  return nodes;
}

}  // namespace kestrel::gis
