/*
 * Serves the records of a node file as point features. The count is fixed at construction, while
 * the records are read by the first call that needs them and then kept. Sequential reading moves
 * next_ through them, GetFeature goes straight to an index, and both build their result in
 * featureOf. Counting and positioning answer from count_ until a filter is set; then the base
 * class does the work. heldNodeCount has to come before readNodes, which reads exactly the count
 * it is given.
 */
#include "gis/node_layer.h"

#include <array>
#include <memory>

#include "database/coding.h"
#include "database/node_file_format.h"
#include "gis/error_boundary.h"
#include "gis/layer_schema.h"
#include "gis/read_dataset.h"
#include "gis/virtual_files.h"

namespace kestrel::gis {

namespace {

// These positions must match the order of the AddFieldDefn calls in the constructor, because
// featureOf sets the fields by them.
enum FieldIndex { kNodeIndex, kEndCountIndex };

}  // namespace

NodeLayerReader::NodeLayerReader(ReadDataSet& dataset, const std::string& path, long count)
    : ReadLayer(dataset), path_(path), count_(count), definition_(new OGRFeatureDefn(kNodesLayerName)) {
  // A new definition starts with a reference count of zero. This reference is the reader's own,
  // given back in the destructor; features still alive hold theirs, so the definition can outlast
  // the reader.
  definition_->Reference();
  definition_->SetGeomType(wkbPoint);
  definition_->GetGeomFieldDefn(0)->SetSpatialRef(dataset.spatialReference());
  OGRFieldDefn node(kNodeField, OFTInteger);
  OGRFieldDefn endCount(kEndCountField, OFTInteger);
  definition_->AddFieldDefn(&node);
  definition_->AddFieldDefn(&endCount);
  SetDescription(definition_->GetName());
}

NodeLayerReader::~NodeLayerReader() { definition_->Release(); }

const std::vector<NodeRecord>* NodeLayerReader::nodes() {
  // failed_ keeps a failed read from being tried and reported again at each call.
  if (!nodes_ && !failed_) {
    Place place{path_};
    failed_ = !runGuarded(place, [&] { nodes_ = readNodes(path_, count_); });
  }
  return nodes_ ? &*nodes_ : nullptr;
}

// Callers must have found nodes() non-null and the index within it, since neither is tested here.
// Node numbers start at 1: index 0 becomes feature id 1, and GetFeature subtracts the 1 again.
OGRFeature* NodeLayerReader::featureOf(std::size_t index) {
  const NodeRecord& node = (*nodes())[index];
  auto feature = std::make_unique<OGRFeature>(definition_);
  auto number = static_cast<int>(index + 1);
  feature->SetFID(number);
  feature->SetField(kNodeIndex, number);
  feature->SetField(kEndCountIndex, int(node.endCount));
  auto point = std::make_unique<OGRPoint>(node.x, node.y);
  point->assignSpatialReference(dataset_.spatialReference());
  // The feature takes ownership of the point, and the caller that of the feature.
  feature->SetGeometryDirectly(point.release());
  return feature.release();
}

// Gives the next node whether or not it passes the filters; the OGRGetNextFeatureThroughRaw base
// calls this repeatedly and applies them.
OGRFeature* NodeLayerReader::GetNextRawFeature() {
  const std::vector<NodeRecord>* all = nodes();
  if (all == nullptr || next_ >= all->size()) return nullptr;
  return featureOf(next_++);
}

OGRFeature* NodeLayerReader::GetFeature(GIntBig fid) {
  const std::vector<NodeRecord>* all = nodes();
  if (all == nullptr || fid < 1 || std::uint64_t(fid) > all->size()) return nullptr;
  return featureOf(std::size_t(fid - 1));
}

OGRErr NodeLayerReader::SetNextByIndex(GIntBig index) {
  // Under a filter the index counts only the features that pass, so the base class has to step
  // through them.
  if (filtered()) return OGRLayer::SetNextByIndex(index);
  // An index equal to count_ is accepted: it sets the reading at the end, where the next read
  // gives nullptr.
  if (index < 0 || index > count_) return OGRERR_FAILURE;
  next_ = std::size_t(index);
  return OGRERR_NONE;
}

GIntBig NodeLayerReader::GetFeatureCount(int force) {
  if (filtered()) return OGRLayer::GetFeatureCount(force);
  return count_;
}

// Covers all nodes, whatever filter is set, and writes to `extent` only on success.
OGRErr NodeLayerReader::GetExtent(OGREnvelope* extent, int) {
  const std::vector<NodeRecord>* all = nodes();
  if (all == nullptr || all->empty()) return OGRERR_FAILURE;
  OGREnvelope envelope;
  for (const NodeRecord& node : *all) envelope.Merge(node.x, node.y);
  *extent = envelope;
  return OGRERR_NONE;
}

OGRErr NodeLayerReader::GetExtent(int geometryField, OGREnvelope* extent, int force) {
  if (geometryField == 0) return GetExtent(extent, force);
  return OGRLayer::GetExtent(geometryField, extent, force);
}

int NodeLayerReader::TestCapability(const char* capability) {
  // The nodes are held in memory once read: a spatial filter tests them there.
  if (EQUAL(capability, OLCRandomRead) || EQUAL(capability, OLCFastGetExtent) ||
      EQUAL(capability, OLCFastSpatialFilter)) {
    return TRUE;
  }
  // Both are fast only while count_ can answer them, which a filter prevents.
  if (EQUAL(capability, OLCFastFeatureCount) || EQUAL(capability, OLCFastSetNextByIndex)) return !filtered();
  return FALSE;
}

long heldNodeCount(const std::string& path) {
  VirtualFile file = VirtualFile::openForReading(path);
  std::array<std::uint8_t, kNodeRecordSize> header;
  file.read(0, header);
  std::int16_t nodeCount = decodeFixed16(header.data() + kNodeCountOffset);
  // The smaller number wins: a header that claims 10 nodes in a file with whole records for 7
  // gives 7 and a warning, not an error.
  std::int64_t held = nodesOnDisk(nodeCount, file.size());
  if (nodeCount < 0) {
    CPLError(CE_Warning, CPLE_AppDefined, "KESTREL: %s: the node count is %d: no nodes are read", path.c_str(),
             int(nodeCount));
  } else if (held < nodeCount) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "KESTREL: %s: the node count is %d, the file holds %lld: the rest are not read", path.c_str(),
             int(nodeCount), static_cast<long long>(held));
  }
  return long(held);
}

std::vector<NodeRecord> readNodes(const std::string& path, long count) {
  VirtualFile file = VirtualFile::openForReading(path);
  std::vector<std::uint8_t> bytes(std::size_t(count) * kNodeRecordSize);
  // Starts one record in, past the header record, so node i + 1 lies at i * kNodeRecordSize in
  // `bytes`.
  file.read(kNodeRecordSize, bytes);
  std::vector<NodeRecord> nodes(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < nodes.size(); ++i) nodes[i] = decodeNode(bytes.data() + i * kNodeRecordSize);
  return nodes;
}

}  // namespace kestrel::gis
