/*
 * Connects GDAL to the data base classes through four callbacks set on one driver object. Once
 * registerKestrelDriver has run, GDAL asks identifyDataBase whether a path is a data base, hands
 * opening to ReadDataSet::open and creation to WriteDataSet::create, and gets a refusal for
 * deletion. The callbacks share no state beyond constant texts.
 */
#include "gis/driver.h"

#include "database/data_base_paths.h"
#include "gis/read_dataset.h"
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
    "<Option name='OVERWRITE' type='boolean' default='NO' description='Replace an existing data base of the "
    "same name'/>"
    "</CreationOptionList>";

GDALDataset* openDataBase(GDALOpenInfo* info) { return ReadDataSet::open(info); }

// The two sizes and the data type describe a raster and are ignored. Both tests run before
// WriteDataSet::create, so a refused call touches no file.
GDALDataset* createDataBase(const char* name, int, int, int bands, GDALDataType, char** options) {
  if (bands != 0) {
    CPLError(CE_Failure, CPLE_NotSupported, "KESTREL: a data base holds vector data only, no raster bands");
    return nullptr;
  }
  // The names of the coordinate and node files follow from the index path and its extension, so a
  // path without that extension cannot name a data base.
  if (!hasIndexExtension(name) || STARTS_WITH(name, "/vsi")) {
    CPLError(CE_Failure, CPLE_AppDefined,
             "KESTREL: %s: a data base is created by the path of its index file, ending in .NDX", name);
    return nullptr;
  }
  return WriteDataSet::create(name, options);
}

// GDAL deletes a dataset of the same name before it creates one; a data base
// is instead kept unless its replacement is asked for (OVERWRITE=YES, which
// the creation itself carries out), so nothing is deleted here. The refusal
// is no error message: every creation over an existing data base comes here
// first, and the creation says what it does.
CPLErr refuseDeletion(const char* name) {
  CPLDebug(kDriverName, "%s: a data base is not deleted through GDAL", name);
  return CE_Failure;
}

}  // namespace

int identifyDataBase(GDALOpenInfo* info) {
  // These tests use what GDAL has already gathered, so they come before the search for the
  // coordinate file. A file of 11 bytes is turned away, one of 12 goes on.
  if (info->bIsDirectory || info->nHeaderBytes < kHeaderBytes || STARTS_WITH(info->pszFilename, "/vsi")) {
    return FALSE;
  }
  if (!hasIndexExtension(info->pszFilename)) return FALSE;
  // A data base without a node file still passes, as the result is empty only when the coordinate
  // file is missing.
  return existingDataBasePaths(info->pszFilename).has_value();
}

void registerKestrelDriver() {
  // GDAL_CHECK_VERSION fails when the running GDAL library does not match the headers compiled
  // against. The lookup by name makes a second call do nothing.
  if (!GDAL_CHECK_VERSION(kDriverName) || GDALGetDriverByName(kDriverName) != nullptr) return;
  auto* driver = new GDALDriver();
  driver->SetDescription(kDriverName);
  driver->SetMetadataItem(GDAL_DCAP_VECTOR, "YES");
  driver->SetMetadataItem(GDAL_DMD_LONGNAME, "KESTREL map data base (.NDX, .LSF and .NOD files)");
  driver->SetMetadataItem(GDAL_DMD_EXTENSION, "ndx");
  driver->SetMetadataItem(GDAL_DCAP_CREATE, "YES");
  driver->SetMetadataItem(GDAL_DCAP_CREATE_LAYER, "YES");
  driver->SetMetadataItem(GDAL_DCAP_CREATE_FIELD, "YES");
  driver->SetMetadataItem(GDAL_DCAP_MULTIPLE_VECTOR_LAYERS, "YES");
  driver->SetMetadataItem(GDAL_DMD_CREATIONFIELDDATATYPES, "Integer Integer64 Real String Date Time DateTime");
  driver->SetMetadataItem(GDAL_DMD_CREATIONOPTIONLIST, kCreationOptions);
  driver->SetMetadataItem(GDAL_DS_LAYER_CREATIONOPTIONLIST, "<LayerCreationOptionList/>");
  driver->pfnIdentify = identifyDataBase;
  driver->pfnOpen = openDataBase;
  driver->pfnCreate = createDataBase;
  driver->pfnDelete = refuseDeletion;
  // The driver manager owns the driver from here on, so this code must not delete it. The
  // callbacks are set beforehand because GDAL can use a driver as soon as it is registered.
  GetGDALDriverManager()->RegisterDriver(driver);
}

}  // namespace kestrel::gis
