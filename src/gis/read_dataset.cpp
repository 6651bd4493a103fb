/*
 * Opens an existing data base and builds its layers once, while loading. open turns away what it
 * cannot serve, then runs load inside runGuarded. load reads the header into metadata, catalogues
 * the entries, and makes the entry layers and, if there is a node file, the nodes layer. The data
 * set owns the layers and the open data base they read from.
 */
#include "gis/read_dataset.h"

#include "database/coordinate_file_format.h"
#include "database/record_routines.h"
#include "gis/driver.h"
#include "gis/entry_layer.h"
#include "gis/header_text.h"
#include "gis/node_layer.h"

namespace kestrel::gis {

GDALDataset* ReadDataSet::open(GDALOpenInfo* info) {
  if (!identifyDataBase(info)) return nullptr;
  if (info->eAccess == GA_Update) {
    CPLError(CE_Failure, CPLE_NotSupported,
             "KESTREL: %s: a data base is never changed in place, so it is not opened for update and nothing is "
             "appended to it; write a new data base instead (ogr2ogr -f KESTREL NEW.NDX ...)",
             info->pszFilename);
    return nullptr;
  }
  std::optional<DataBasePaths> paths = existingDataBasePaths(info->pszFilename);
  if (!paths) return nullptr;
  auto dataset = std::make_unique<ReadDataSet>();
  Place place{paths->index};
  // If loading fails, the unique_ptr destroys the half-built data set; on success release hands it
  // to the caller.
  if (!runGuarded(place, [&] { dataset->load(*paths, place); })) return nullptr;
  return dataset.release();
}

void ReadDataSet::load(const DataBasePaths& paths, Place& place) {
  db_.emplace(paths, FileAccess::kReadOnly);
  place.file = paths.coordinates;  // the header reads the title and corners there
  DataBaseHead head = readHeader(db_->files());
  SetMetadataItem(kTitleItem, titleText(head.title).c_str());
  for (int i = 0; i < kCornerCount; ++i) {
    SetMetadataItem(cornerItem(i), cornerText(head.corners[std::size_t(i)]).c_str());
  }
  // The catalogue comes before the layers: it decides whether single positions need a multipoint
  // layer, and it holds the entry list each layer is given.
  catalogue_ = catalogueEntries(*db_, head.header.entryCount, place);
  for (EntryLayer layer : kEntryLayers) {
    OGRwkbGeometryType type = layerGeometryType(layer, catalogue_.singlePositionsHoldMore);
    layers_.push_back(std::make_unique<EntryLayerReader>(*this, *db_, layer, type,
                                                         catalogue_.entries[layerIndex(layer)]));
  }
  // The node file is optional: without one the data base still opens, with a warning and one layer
  // fewer.
  if (RandomFile* nodeFile = db_->nodeFile()) {
    place.file = paths.nodes;
    layers_.push_back(
        std::make_unique<NodeLayerReader>(*this, readHeldNodes(*nodeFile, nodeFile->wholeRecords(), paths.nodes)));
  } else {
    CPLError(CE_Warning, CPLE_AppDefined, "KESTREL: %s: no node file beside it: the nodes layer is left out",
             paths.index.c_str());
  }
}

OGRLayer* ReadDataSet::GetLayer(int index) {
  if (index < 0 || index >= GetLayerCount()) return nullptr;
  return layers_[std::size_t(index)].get();
}

char** ReadDataSet::GetFileList() {
  CPLStringList files;
  const DataBasePaths& paths = db_->paths();
  for (const std::string* path : {&paths.index, &paths.coordinates, &paths.nodes}) {
    // A file that is not there has an empty path and is not listed.
    if (!path->empty()) files.AddString(path->c_str());
  }
  // The list now belongs to the caller, who frees it with CSLDestroy.
  return files.StealList();
}

}  // namespace kestrel::gis
