/*
 * Turns the text of a .PRJ file into a GDAL spatial reference and back. Reading goes through
 * VirtualFile, writing straight through GDAL's file calls, so both take local and virtual paths.
 * Text GDAL cannot parse costs only a warning, while failed file access raises a file error.
 */
#include "gis/spatial_reference.h"

#include <cpl_error.h>
#include <cpl_vsi.h>

#include <vector>

#include "errors/run_error.h"
#include "gis/virtual_files.h"

namespace kestrel::gis {

namespace {

// A .PRJ file is a line or a few; anything longer is no spatial reference.
constexpr std::uint64_t kMostBytes = 1 << 20;

}  // namespace

OGRSpatialReference* readSpatialReference(const std::string& path) {
  VirtualFile file = VirtualFile::openForReading(path);
  // At most the first kMostBytes are read: a file of 3 MiB gives 1 MiB of text, which then has to
  // parse by itself.
  std::vector<std::uint8_t> bytes(std::size_t(std::min(file.size(), kMostBytes)));
  file.read(0, bytes);
  std::string text(bytes.begin(), bytes.end());
  auto* reference = new OGRSpatialReference();
  reference->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  if (reference->importFromWkt(text.c_str()) != OGRERR_NONE) {
    CPLError(CE_Warning, CPLE_AppDefined, "KESTREL: %s: no spatial reference GDAL understands: it is left out",
             path.c_str());
    reference->Release();
    return nullptr;
  }
  return reference;
}

bool isUndefinedReference(const OGRSpatialReference& reference) {
  const char* name = reference.GetName();
  // An authority code makes the reference a real one whatever its name, so both tests must hold.
  return name != nullptr && reference.GetAuthorityCode(nullptr) == nullptr &&
         (EQUAL(name, "Undefined geographic SRS") || EQUAL(name, "Undefined cartesian SRS"));
}

void writeSpatialReference(const std::string& path, const OGRSpatialReference& reference) {
  char* text = nullptr;
  const char* const wkt1[] = {"FORMAT=WKT1", nullptr};
  const char* const wkt2[] = {"FORMAT=WKT2_2019", nullptr};
  // A refusal of WKT 1 is expected for some references and stays quiet; the handler is popped
  // before WKT 2 is tried, whose errors do show.
  CPLPushErrorHandler(CPLQuietErrorHandler);
  OGRErr made = reference.exportToWkt(&text, wkt1);
  CPLPopErrorHandler();
  if (made != OGRERR_NONE) {
    CPLFree(text);
    text = nullptr;
    if (reference.exportToWkt(&text, wkt2) != OGRERR_NONE) {
      CPLFree(text);
      raiseError(kIllegalFunctionCall, "the spatial reference cannot be written as well-known text");
    }
  }
  std::string wkt(text);
  CPLFree(text);
  VSILFILE* file = VSIFOpenL(path.c_str(), "wb");
  if (file == nullptr) raiseFileError(kPermissionDenied, {path});
  bool written = VSIFWriteL(wkt.data(), 1, wkt.size(), file) == wkt.size();
  // The close comes first in the test, so that the file is closed even after a short write.
  if (VSIFCloseL(file) != 0 || !written) raiseFileError(kDiskFull, {path});
}

}  // namespace kestrel::gis
