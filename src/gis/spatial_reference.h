// The spatial reference file of a data base (".PRJ" beside its three files,
// see database/spatial_reference_file.h) as GDAL's spatial references.
#pragma once

#include <string>

#include <ogr_spatialref.h>

namespace kestrel::gis {

// The reference the file's well-known text (OGC or ESRI) gives, with one
// reference held for the caller, in the axis order of GIS data (x east or
// longitude first); nullptr, with a warning, when the text says nothing GDAL
// understands. Raises the error of a failed read.
OGRSpatialReference* readSpatialReference(const std::string& path);

// Whether a layer's reference says there is none: a GeoPackage gives layers
// written without one the two references of its specification for no
// reference ("Undefined geographic SRS", "Undefined cartesian SRS"), which
// a data base read back from it must not take for one.
bool isUndefinedReference(const OGRSpatialReference& reference);

// Writes the reference as well-known text: WKT 1, as most programs that read
// such files take it, or WKT 2 where WKT 1 cannot say it. Raises the error of
// a failed write.
void writeSpatialReference(const std::string& path, const OGRSpatialReference& reference);

}  // namespace kestrel::gis
