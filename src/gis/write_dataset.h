// A new data base being written. Its place is cleared at once (an existing
// data base is replaced only when the creation option OVERWRITE=YES says so);
// the entries are written when the dataset is closed, under the index path
// the menu opens the data base by (the base with ".NDX"), with the spatial
// reference of its layers in a .PRJ file beside them. A data base on one of
// GDAL's virtual file systems is written as a local one in a temporary folder
// and then copied there. A data base that cannot be written whole is removed
// again, so that nothing that looks like one is left.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gdal_priv.h>

#include "database/data_base_files.h"
#include "gis/feature_entries.h"
#include "gis/pending_entries.h"

namespace kestrel::gis {

// What the creation options ask for.
struct CreationSettings {
  std::optional<std::string> title;
  std::optional<CornerPositions> corners;
  DefaultCodes defaults;
  bool outerRingsOfHoles = false;  // HOLES=OUTER
  bool overwrite = false;
};

// The creation options, or false after reporting which one is wrong.
bool readCreationSettings(CSLConstList options, CreationSettings& settings);

class WriteLayer;

class WriteDataSet final : public GDALDataset {
 public:
  // nullptr after reporting why not.
  static GDALDataset* create(const char* name, CSLConstList options);
  ~WriteDataSet() override;

  int GetLayerCount() override { return static_cast<int>(layers_.size()); }
  OGRLayer* GetLayer(int index) override;
  int TestCapability(const char* capability) override;
  char** GetFileList() override;

 protected:
  OGRLayer* ICreateLayer(const char* name, OGRSpatialReference* spatialReference, OGRwkbGeometryType type,
                         char** options) override;

 private:
  WriteDataSet(const DataBasePaths& paths, const DataBasePaths& staged, CreationSettings settings);
  // The title and corners: the creation options', else the metadata's, else
  // the first layer's name and the extent of the data.
  DataBaseTitle titleToWrite();
  CornerPositions cornersToWrite();
  void finish();
  void writeOut(Place& place);
  void removeStaging();
  void removeWritten();  // the staging folder too

  DataBasePaths paths_;   // where the data base goes
  DataBasePaths staged_;  // where it is written: paths_, or a temporary local folder
  CreationSettings settings_;
  std::optional<DataBase> db_;
  PendingEntries pending_;
  OGRSpatialReference* spatialReference_ = nullptr;
  std::vector<std::unique_ptr<WriteLayer>> layers_;
};

}  // namespace kestrel::gis
