#include "gis/write_dataset.h"

#include <filesystem>
#include <system_error>

#include "database/coordinate_file_format.h"
#include "gis/header_text.h"
#include "gis/layer_schema.h"
#include "gis/write_layer.h"
#include "textio/files/file_opening.h"

namespace kestrel::gis {

namespace {

bool readCode(CSLConstList options, const char* name, float& code) {
  const char* text = CSLFetchNameValue(options, name);
  if (text == nullptr) return true;
  std::optional<float> value = parseSingle(text);
  if (!value) {
    CPLError(CE_Failure, CPLE_IllegalArg, "KESTREL: the creation option %s=%s is not a code", name, text);
    return false;
  }
  code = *value;
  return true;
}

bool exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// Makes room for the new data base's files, or reports why not.
bool clearPlace(const DataBasePaths& paths, bool overwrite) {
  const std::string* files[] = {&paths.index, &paths.coordinates, &paths.nodes};
  bool taken = false;
  for (const std::string* path : files) taken = taken || exists(*path);
  if (!taken) return true;
  for (const std::string* path : files) {
    if (writerLockRefusal(*path) != 0) {
      CPLError(CE_Failure, CPLE_AppDefined, "KESTREL: %s: another run is writing this data base", path->c_str());
      return false;
    }
  }
  if (!overwrite) {
    CPLError(CE_Failure, CPLE_AppDefined,
             "KESTREL: %s: a data base of that name exists (or one of its .NDX, .LSF and .NOD files); it is "
             "replaced only with the creation option OVERWRITE=YES",
             paths.index.c_str());
    return false;
  }
  for (const std::string* path : files) {
    std::error_code error;
    std::filesystem::remove(*path, error);
    if (error) {
      CPLError(CE_Failure, CPLE_FileIO, "KESTREL: %s: cannot be replaced: %s", path->c_str(),
               error.message().c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

bool readCreationSettings(CSLConstList options, CreationSettings& settings) {
  if (const char* title = CSLFetchNameValue(options, "TITLE")) settings.title = title;
  if (const char* corners = CSLFetchNameValue(options, "CORNERS")) {
    settings.corners = parseCorners(corners);
    if (!settings.corners) {
      CPLError(CE_Failure, CPLE_IllegalArg,
               "KESTREL: the creation option CORNERS=%s is not eight numbers x1,y1,x2,y2,x3,y3,x4,y4", corners);
      return false;
    }
  }
  settings.overwrite = CPLFetchBool(options, "OVERWRITE", false);
  DefaultCodes& codes = settings.defaults;
  return readCode(options, "LINE_CODE", codes.line) && readCode(options, "POINT_CODE", codes.point) &&
         readCode(options, "MULTIPOINT_CODE", codes.multiPoint) && readCode(options, "POLYGON_CODE", codes.polygon);
}

GDALDataset* WriteDataSet::create(const char* name, CSLConstList options) {
  CreationSettings settings;
  if (!readCreationSettings(options, settings)) return nullptr;
  DataBasePaths paths = newDataBasePaths(name);
  if (!clearPlace(paths, settings.overwrite)) return nullptr;
  std::unique_ptr<WriteDataSet> dataset(new WriteDataSet(paths, std::move(settings)));
  Place place{paths.index};
  if (!runGuarded(place, [&] { dataset->db_.emplace(paths, FileAccess::kReadWrite); })) return nullptr;
  return dataset.release();
}

WriteDataSet::WriteDataSet(const DataBasePaths& paths, CreationSettings settings)
    : paths_(paths), settings_(std::move(settings)) {}

WriteDataSet::~WriteDataSet() {
  if (db_) finish();
}

void WriteDataSet::finish() {
  Place place{paths_.index};
  runGuarded(place, [&] { pending_.writeTo(*db_, titleToWrite(), cornersToWrite(), place); });
}

DataBaseTitle WriteDataSet::titleToWrite() {
  std::optional<std::string> title = settings_.title;
  if (!title) {
    if (const char* item = GetMetadataItem(kTitleItem)) title = item;
  }
  if (title) {
    if (title->size() > kTitleLength) {
      CPLError(CE_Warning, CPLE_AppDefined, "KESTREL: %s: the title '%s' is cut to its first %zu characters",
               paths_.index.c_str(), title->c_str(), kTitleLength);
    }
    return *title;
  }
  std::string name = layers_.empty() ? std::string() : std::string(layers_.front()->GetDescription());
  name.resize(kTitleLength, ' ');
  return name;
}

CornerPositions WriteDataSet::cornersToWrite() {
  if (settings_.corners) return *settings_.corners;
  CornerPositions corners;
  int found = 0;
  for (int i = 0; i < kCornerCount; ++i) {
    const char* item = GetMetadataItem(cornerItem(i));
    if (item == nullptr) continue;
    std::optional<Position> corner = parseCorner(item);
    if (!corner) {
      CPLError(CE_Warning, CPLE_AppDefined, "KESTREL: %s: the metadata item %s=%s is not two numbers",
               paths_.index.c_str(), cornerItem(i), item);
      continue;
    }
    corners[std::size_t(i)] = *corner;
    ++found;
  }
  if (found == kCornerCount) return corners;
  if (found > 0) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "KESTREL: %s: not all of CORNER_1 to CORNER_4 are given: the corners are those of the data's extent",
             paths_.index.c_str());
  }
  return pending_.extentCorners();
}

OGRLayer* WriteDataSet::GetLayer(int index) {
  if (index < 0 || index >= GetLayerCount()) return nullptr;
  return layers_[std::size_t(index)].get();
}

int WriteDataSet::TestCapability(const char* capability) { return EQUAL(capability, ODsCCreateLayer); }

char** WriteDataSet::GetFileList() {
  CPLStringList files;
  for (const std::string* path : {&paths_.index, &paths_.coordinates, &paths_.nodes}) files.AddString(path->c_str());
  return files.StealList();
}

OGRLayer* WriteDataSet::ICreateLayer(const char* name, OGRSpatialReference*, OGRwkbGeometryType type, char**) {
  layers_.push_back(std::make_unique<WriteLayer>(*this, paths_.index, name, type, settings_.defaults, pending_));
  return layers_.back().get();
}

}  // namespace kestrel::gis
