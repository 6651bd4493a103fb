// The KESTREL vector driver as GDAL sees it: how it recognises a data base,
// opens one for reading, creates a new one, and registers itself.
#pragma once

#include <gdal_priv.h>

namespace kestrel::gis {

// An index file (".NDX" in any letter case) with a coordinate file of the
// same base name beside it and at least its header's three numbers. Only
// paths of the file system: the files are not read through GDAL's virtual
// file systems.
int identifyDataBase(GDALOpenInfo* info);

// Registers the driver with GDAL's driver manager, once.
void registerKestrelDriver();

}  // namespace kestrel::gis
