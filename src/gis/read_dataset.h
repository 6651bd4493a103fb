// An existing data base opened for reading: the title and corners as
// metadata, the entry layers and the nodes layer. It is never opened for
// update: every change makes a new data base, as the program's operations do.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <gdal_priv.h>

#include "database/data_base_files.h"
#include "gis/entry_catalogue.h"

namespace kestrel::gis {

class ReadDataSet final : public GDALDataset {
 public:
  // nullptr after reporting why not.
  static GDALDataset* open(GDALOpenInfo* info);

  int GetLayerCount() override { return static_cast<int>(layers_.size()); }
  OGRLayer* GetLayer(int index) override;
  int TestCapability(const char*) override { return FALSE; }
  char** GetFileList() override;

 private:
  void load(const DataBasePaths& paths, Place& place);

  std::optional<DataBase> db_;
  EntryCatalogue catalogue_;
  std::vector<std::unique_ptr<OGRLayer>> layers_;
};

}  // namespace kestrel::gis
