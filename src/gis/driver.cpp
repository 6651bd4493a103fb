#include "gis/driver.h"

#include <map>
#include <mutex>
#include <thread>

#include "database/data_base_paths.h"
#include "files/file_opening.h"
#include "gis/read_dataset.h"
#include "gis/virtual_files.h"
#include "gis/write_dataset.h"

namespace kestrel::gis {

namespace {

constexpr char kDriverName[] = "KESTREL";
constexpr int kHeaderBytes = 12;  // entryCount, secondValue and lastUsedRecord

constexpr char kCreationOptions[] =
    "<CreationOptionList>"
    "<Option name='TITLE' type='string' description='The title record, up to 8 characters (else the metadata "
    "item TITLE, else the first layer name)'/>"
    "<Option name='CORNERS' type='string' description='x1,y1,x2,y2,x3,y3,x4,y4: the four corners (else the "
    "metadata items CORNER_1 to CORNER_4, else the extent of the data)'/>"
    "<Option name='LINE_CODE' type='float' default='1' description='Code of line features without a code "
    "field'/>"
    "<Option name='POINT_CODE' type='float' default='100' description='Code of point features without a code "
    "field'/>"
    "<Option name='MULTIPOINT_CODE' type='float' default='300' description='Code of multipoint features "
    "without a code field'/>"
    "<Option name='POLYGON_CODE' type='float' default='400' description='Code of polygon features without a "
    "code field'/>"
    "<Option name='HOLES' type='string-select' default='REFUSE' description='A polygon with holes: refused, or "
    "written as its outer ring with a warning'>"
    "<Value>REFUSE</Value><Value>OUTER</Value></Option>"
    "<Option name='OVERWRITE' type='boolean' default='NO' description='Replace an existing data base of the "
    "same name'/>"
    "</CreationOptionList>";

// GDAL deletes a dataset of the same name before it creates one (its
// QuietDelete: an identification of the name, then Delete). A data base is
// instead kept unless its replacement is asked for (OVERWRITE=YES, which the
// creation itself carries out), so that deletion is refused; an explicit
// Delete removes the files. The driver tells the two apart by the
// identification that comes right before GDAL's own deletion on the same
// thread: one note for each thread, so that an identification on another
// thread in between (a GIS's browser, say) neither hides the one before a
// creation nor makes an explicit deletion look like it.
class KestrelDriver final : public GDALDriver {
 public:
  void noteIdentified(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    identified_[std::this_thread::get_id()] = path;
  }
  // Whether the deletion of `path` is the one GDAL makes before a creation.
  bool takeDeletionBeforeCreation(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto note = identified_.find(std::this_thread::get_id());
    if (note == identified_.end()) return false;
    bool before = note->second == path;
    identified_.erase(note);
    return before;
  }

 private:
  std::mutex mutex_;
  std::map<std::thread::id, std::string> identified_;
};

int identifyAs(GDALDriver* driver, GDALOpenInfo* info) {
  int found = identifyDataBase(info);
  // A call that opens nothing (GDALIdentifyDriver, as GDAL's deletion before
  // a creation makes it) has no open flags.
  if (found && info->nOpenFlags == 0) static_cast<KestrelDriver*>(driver)->noteIdentified(info->pszFilename);
  return found;
}

GDALDataset* openDataBase(GDALOpenInfo* info) { return ReadDataSet::open(info); }

GDALDataset* createDataBase(const char* name, int, int, int bands, GDALDataType, char** options) {
  if (bands != 0) {
    CPLError(CE_Failure, CPLE_NotSupported, "KESTREL: a data base holds vector data only, no raster bands");
    return nullptr;
  }
  if (!hasIndexExtension(name)) {
    CPLError(CE_Failure, CPLE_AppDefined,
             "KESTREL: %s: a data base is created by the path of its index file, ending in .NDX", name);
    return nullptr;
  }
  return WriteDataSet::create(name, options);
}

CPLErr deleteDataBase(GDALDriver* driver, const char* name) {
  if (static_cast<KestrelDriver*>(driver)->takeDeletionBeforeCreation(name)) {
    CPLDebug(kDriverName, "%s: kept: a data base is replaced only with OVERWRITE=YES", name);
    return CE_Failure;
  }
  std::optional<DataBasePaths> paths;
  if (hasIndexExtension(name)) paths = existingDataBasePaths(foundIndexPath(name), virtualFileLookup());
  if (!paths) {
    CPLError(CE_Failure, CPLE_AppDefined,
             "KESTREL: %s: not deleted: no data base there (an index file with its coordinate file beside it)",
             name);
    return CE_Failure;
  }
  const std::string* files[] = {&paths->index, &paths->coordinates, &paths->nodes, &paths->projection};
  for (const std::string* path : files) {
    if (!path->empty() && writerLockRefusal(*path) != 0) {
      CPLError(CE_Failure, CPLE_AppDefined, "KESTREL: %s: not deleted: another run is writing this data base",
               path->c_str());
      return CE_Failure;
    }
  }
  CPLErr result = CE_None;
  for (const std::string* path : files) {
    if (path->empty() || VSIUnlink(path->c_str()) == 0) continue;
    CPLError(CE_Failure, CPLE_FileIO, "KESTREL: %s: cannot be deleted: %s", path->c_str(), VSIStrerror(errno));
    result = CE_Failure;
  }
  return result;
}

}  // namespace

std::string foundIndexPath(const std::string& path) {
  if (isVirtualFile(path)) return path;
  std::string written = indexPathOpenedByBaseName(path);
  return isVirtualFile(written) ? written : path;
}

int identifyDataBase(GDALOpenInfo* info) {
  if (info->bIsDirectory || !hasIndexExtension(info->pszFilename)) return FALSE;
  std::string path = info->pszFilename;
  if (info->nHeaderBytes < kHeaderBytes) {
    if (info->bStatOK) return FALSE;
    path = foundIndexPath(path);
    VSIStatBufL stat;
    if (path == info->pszFilename || VSIStatL(path.c_str(), &stat) != 0 || stat.st_size < kHeaderBytes) {
      return FALSE;
    }
  }
  return existingDataBasePaths(path, virtualFileLookup()).has_value();
}

void registerKestrelDriver() {
  if (!GDAL_CHECK_VERSION(kDriverName) || GDALGetDriverByName(kDriverName) != nullptr) return;
  auto* driver = new KestrelDriver();
  driver->SetDescription(kDriverName);
  driver->SetMetadataItem(GDAL_DCAP_VECTOR, "YES");
  driver->SetMetadataItem(GDAL_DMD_LONGNAME, "KESTREL map data base (.NDX, .LSF and .NOD files)");
  driver->SetMetadataItem(GDAL_DMD_EXTENSION, "ndx");
  driver->SetMetadataItem(GDAL_DCAP_VIRTUALIO, "YES");
  driver->SetMetadataItem(GDAL_DCAP_CREATE, "YES");
  driver->SetMetadataItem(GDAL_DCAP_CREATE_LAYER, "YES");
  driver->SetMetadataItem(GDAL_DCAP_CREATE_FIELD, "YES");
  driver->SetMetadataItem(GDAL_DCAP_MULTIPLE_VECTOR_LAYERS, "YES");
  driver->SetMetadataItem(GDAL_DMD_CREATIONFIELDDATATYPES, "Integer Integer64 Real String Date Time DateTime");
  driver->SetMetadataItem(GDAL_DMD_CREATIONOPTIONLIST, kCreationOptions);
  driver->SetMetadataItem(GDAL_DS_LAYER_CREATIONOPTIONLIST, "<LayerCreationOptionList/>");
  driver->pfnIdentifyEx = identifyAs;
  driver->pfnOpen = openDataBase;
  driver->pfnCreate = createDataBase;
  driver->pfnDeleteDataSource = deleteDataBase;
  GetGDALDriverManager()->RegisterDriver(driver);
}

}  // namespace kestrel::gis
