/*
 * Opens an existing data base as a GDAL dataset, makes its layers on demand and refuses changes.
 * open() finds the files and has load() fill in the source, the metadata, the node count and the
 * spatial reference. The first GetLayerCount() call, which GetLayer() also makes, builds the
 * catalogue and from it the layers, each holding a reference back to the dataset. The change
 * methods of ReadLayer stand here too and lead to refuseChange().
 */
#include "gis/read_dataset.h"

#include "gis/driver.h"
#include "gis/entry_layer.h"
#include "gis/header_text.h"
#include "gis/node_layer.h"
#include "gis/read_layer.h"
#include "gis/spatial_reference.h"
#include "gis/virtual_files.h"

namespace kestrel::gis {

void reportNoChangeInPlace(const std::string& indexPath) {
  CPLError(CE_Failure, CPLE_NotSupported,
           "KESTREL: %s: a data base is never changed in place, so it is not opened for update and nothing is "
           "appended to it; write a new data base instead (ogr2ogr -f KESTREL NEW.NDX ...)",
           indexPath.c_str());
}

GDALDataset* ReadDataSet::open(GDALOpenInfo* info) {
  // A plain nullptr lets GDAL go on to try its other drivers.
  if (!identifyDataBase(info)) return nullptr;
  std::optional<DataBasePaths> paths = existingDataBasePaths(foundIndexPath(info->pszFilename), virtualFileLookup());
  if (!paths) return nullptr;
  auto dataset = std::make_unique<ReadDataSet>();
  Place place{paths->index};
  // `place` is shared with load(), which moves it on to the file in hand, so runGuarded sees the
  // file that failed. The half-loaded dataset is freed by its unique_ptr.
  if (!runGuarded(place, [&] { dataset->load(*paths, place); })) return nullptr;
  // Kept although nothing is written: TestCapability answers by it.
  dataset->eAccess = info->eAccess;
  return dataset.release();
}

ReadDataSet::~ReadDataSet() {
  // Gives up only this dataset's reference. The layers are destroyed after this body, and their
  // definitions still hold references of their own.
  if (spatialReference_ != nullptr) spatialReference_->Release();
}

void ReadDataSet::load(const DataBasePaths& paths, Place& place) {
  source_ = readSource(paths);
  SetMetadataItem(kTitleItem, titleText(source_.head.title).c_str());
  for (int i = 0; i < kCornerCount; ++i) {
    SetMetadataItem(cornerItem(i), cornerText(source_.head.corners[std::size_t(i)]).c_str());
  }
  // An absent node file costs only the nodes layer, but one that is there and cannot be read
  // raises an error and fails the whole open.
  if (!paths.nodes.empty()) {
    place.file = paths.nodes;
    nodeCount_ = heldNodeCount(paths.nodes);
  } else {
    CPLError(CE_Warning, CPLE_AppDefined, "KESTREL: %s: no node file beside it: the nodes layer is left out",
             paths.index.c_str());
  }
  if (!paths.projection.empty()) {
    place.file = paths.projection;
    spatialReference_ = readSpatialReference(paths.projection);
  }
}

const EntryCatalogue* ReadDataSet::catalogue() {
  // A failure is remembered, so the entries are gone through once at most and later calls return
  // nullptr at once.
  if (!catalogue_ && !catalogueFailed_) {
    Place place{source_.paths.index};
    catalogueFailed_ = !runGuarded(place, [&] { catalogue_ = catalogueEntries(source_, place); });
  }
  return catalogue_ ? &*catalogue_ : nullptr;
}

void ReadDataSet::makeLayers() {
  const EntryCatalogue* entries = catalogue();
  // Without a catalogue there are no layers at all, not even the nodes.
  if (entries == nullptr) return;
  for (EntryLayer layer : kEntryLayers) {
    // Empty layers are left out, so an index depends on the data: with only lines and texts
    // present, texts is layer 1 and the nodes, if there are any, layer 2.
    if (entries->counts[std::size_t(layerIndex(layer))] == 0) continue;
    OGRwkbGeometryType type = layerGeometryType(layer, entries->singlePositionsHoldMore);
    layers_.push_back(std::make_unique<EntryLayerReader>(*this, layer, type));
  }
  if (nodeCount_ > 0) {
    layers_.push_back(std::make_unique<NodeLayerReader>(*this, source_.paths.nodes, nodeCount_));
  }
}

int ReadDataSet::GetLayerCount() {
  if (!layersMade_) {
    // Set before the work, so a failed attempt is not repeated and the dataset stays without
    // layers.
    layersMade_ = true;
    makeLayers();
  }
  return static_cast<int>(layers_.size());
}

OGRLayer* ReadDataSet::GetLayer(int index) {
  // The GetLayerCount() call here is also what makes the layers, so it has to come before layers_
  // is indexed.
  if (index < 0 || index >= GetLayerCount()) return nullptr;
  return layers_[std::size_t(index)].get();
}

int ReadDataSet::TestCapability(const char* capability) {
  return EQUAL(capability, ODsCCreateLayer) && eAccess == GA_Update;
}

OGRErr ReadDataSet::refuseChange() const {
  reportNoChangeInPlace(source_.paths.index);
  return OGRERR_UNSUPPORTED_OPERATION;
}

OGRLayer* ReadDataSet::ICreateLayer(const char*, OGRSpatialReference*, OGRwkbGeometryType, char**) {
  refuseChange();
  return nullptr;
}

char** ReadDataSet::GetFileList() {
  CPLStringList files;
  const DataBasePaths& paths = source_.paths;
  for (const std::string* path : {&paths.index, &paths.coordinates, &paths.nodes, &paths.projection}) {
    // An empty path stands for a file the data base does not have.
    if (!path->empty()) files.AddString(path->c_str());
  }
  // Hands the list over to the caller, who must free it.
  return files.StealList();
}


GDALDataset* ReadLayer::GetDataset() { return &dataset_; }
// These four refuse without looking at their arguments, so neither the layer nor the caller's
// feature is altered.
OGRErr ReadLayer::CreateField(OGRFieldDefn*, int) { return dataset_.refuseChange(); }
OGRErr ReadLayer::DeleteFeature(GIntBig) { return dataset_.refuseChange(); }
OGRErr ReadLayer::ICreateFeature(OGRFeature*) { return dataset_.refuseChange(); }
OGRErr ReadLayer::ISetFeature(OGRFeature*) { return dataset_.refuseChange(); }

}  // namespace kestrel::gis
