// A new data base being written. The three files are created at once (an
// existing data base is replaced only when the creation option OVERWRITE=YES
// says so); the entries are written when the dataset is closed.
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
  bool overwrite = false;
};

// The creation options, or false after reporting which one is wrong.
bool readCreationSettings(CSLConstList options, CreationSettings& settings);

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
  WriteDataSet(const DataBasePaths& paths, CreationSettings settings);
  // The title and corners: the creation options', else the metadata's, else
  // the first layer's name and the extent of the data.
  DataBaseTitle titleToWrite();
  CornerPositions cornersToWrite();
  void finish();

  DataBasePaths paths_;
  CreationSettings settings_;
  std::optional<DataBase> db_;
  PendingEntries pending_;
  std::vector<std::unique_ptr<OGRLayer>> layers_;
};

}  // namespace kestrel::gis
