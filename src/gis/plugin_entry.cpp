// The entry points of the plugin: GDAL calls RegisterOGRKESTREL when it loads
// ogr_KESTREL.so from a folder of GDAL_DRIVER_PATH; GDALRegister_KESTREL is
// the same under the name GDAL's own drivers register by.
#include "gis/driver.h"

extern "C" {
CPL_DLL void RegisterOGRKESTREL();
CPL_DLL void GDALRegister_KESTREL();
}

void RegisterOGRKESTREL() { kestrel::gis::registerKestrelDriver(); }
void GDALRegister_KESTREL() { kestrel::gis::registerKestrelDriver(); }
