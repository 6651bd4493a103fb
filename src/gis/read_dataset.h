// An existing data base opened for reading: the title and corners as
// metadata, a layer for each class of entries it holds, the open pieces of
// polygon outlines, the nodes of its node file, and the spatial reference of
// its .PRJ file. Opening reads the head and the node count only; which entry
// shows in which layer, the layers' extents and the spatial index are worked
// out when the layers are first asked for. It is never
// changed in place: opened for update (as QGIS and ogr2ogr -update do), it
// refuses each change when the change is asked for.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gdal_priv.h>

#include "gis/entry_catalogue.h"
#include "gis/entry_reader.h"

namespace kestrel::gis {

class ReadDataSet final : public GDALDataset {
 public:
  // nullptr after reporting why not.
  static GDALDataset* open(GDALOpenInfo* info);
  ~ReadDataSet() override;

  int GetLayerCount() override;
  OGRLayer* GetLayer(int index) override;
  // Creating a layer is "supported" when opened for update only so that the
  // request reaches ICreateLayer, which refuses it with the reason.
  int TestCapability(const char* capability) override;
  char** GetFileList() override;
  void FlushCache(bool) override {}  // nothing is ever written

  // For the layers. Each made once, on first use; none after reporting a failure.
  const DataBaseSource& source() const { return source_; }
  const EntryCatalogue* catalogue();
  OGRSpatialReference* spatialReference() const { return spatialReference_; }
  // Reports that a data base is not changed in place; the OGR error to return.
  OGRErr refuseChange() const;

 protected:
  OGRLayer* ICreateLayer(const char*, OGRSpatialReference*, OGRwkbGeometryType, char**) override;

 private:
  void load(const DataBasePaths& paths, Place& place);
  void makeLayers();

  DataBaseSource source_;
  std::optional<EntryCatalogue> catalogue_;
  bool catalogueFailed_ = false;
  long nodeCount_ = 0;
  OGRSpatialReference* spatialReference_ = nullptr;
  std::vector<std::unique_ptr<OGRLayer>> layers_;
  bool layersMade_ = false;
};

// The message every change of an existing data base is refused with.
void reportNoChangeInPlace(const std::string& indexPath);

}  // namespace kestrel::gis
