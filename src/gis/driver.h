// The KESTREL vector driver as GDAL sees it: how it recognises a data base,
// opens one for reading, creates a new one, deletes one, and registers
// itself.
#pragma once

#include <string>

#include <gdal_priv.h>

namespace kestrel::gis {

// An index file (".NDX" in any letter case) with a coordinate file of the
// same base name beside it and at least its header's three numbers, on any
// of GDAL's file systems. A path that names no file stands for the data base
// the driver writes for it (see indexPathOpenedByBaseName).
int identifyDataBase(GDALOpenInfo* info);

// The index path a data base named by `path` has: the path itself when it
// names a file, else the one the driver writes for it when that one exists.
std::string foundIndexPath(const std::string& path);

// Registers the driver with GDAL's driver manager, once.
void registerKestrelDriver();

}  // namespace kestrel::gis
