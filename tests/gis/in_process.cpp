/*
 * Opens data sources through GDAL, flattens their layers into one line of feature ids, and gathers
 * raised messages with a handler on GDAL's error stack.
 */
#include "in_process.h"

#include "gis/driver.h"

namespace kestrel::gis::testing {

// GDAL keeps this object's address, and the destructor pops whichever handler is on top:
// collectors must end in reverse order, on the thread that made them.
CollectedMessages::CollectedMessages() { CPLPushErrorHandlerEx(collect, this); }

CollectedMessages::~CollectedMessages() { CPLPopErrorHandler(); }

void CPL_STDCALL CollectedMessages::collect(CPLErr level, CPLErrorNum, const char* message) {
  if (level != CE_Warning && level != CE_Failure && level != CE_Fatal) return;
  // A static callback has no this; the constructor's pointer comes back as user data.
  auto* self = static_cast<CollectedMessages*>(CPLGetErrorHandlerUserData());
  self->text_ += std::string(level == CE_Warning ? "Warning: " : "Error: ") + message + "\n";
}

GDALDatasetUniquePtr openWithDriver(const std::string& path, unsigned flags) {
  registerKestrelDriver();
  const char* const drivers[] = {"KESTREL", nullptr};
  return GDALDatasetUniquePtr(GDALDataset::Open(path.c_str(), flags, drivers));
}

std::string featureIds(const std::string& path) {
  GDALDatasetUniquePtr dataset = openWithDriver(path);
  if (!dataset) return "not opened";
  std::string ids;
  for (OGRLayer* layer : dataset->GetLayers()) {
    std::string fids;
    for (const auto& feature : *layer) {
      fids += ' ';
      fids += std::to_string(feature->GetFID());
    }
    // A source that opens but holds no features thus gives "", not "not opened".
    if (fids.empty()) continue;
    // Each id brings its own leading blank: "lines" + " 1 3".
    ids += (ids.empty() ? "" : "; ") + std::string(layer->GetName()) + fids;
  }
  return ids;
}

}  // namespace kestrel::gis::testing
