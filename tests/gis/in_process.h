// The driver linked into the test itself, for what the tools do not show
// directly: which features each layer gives, the warnings and errors raised,
// random reads and capabilities.
#pragma once

#include <string>
#include <vector>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

namespace kestrel::gis::testing {

// Collects every warning and error raised while it lives, one a line.
class CollectedMessages {
 public:
  CollectedMessages();
  ~CollectedMessages();
  const std::string& text() const { return text_; }

 private:
  static void CPL_STDCALL collect(CPLErr level, CPLErrorNum, const char* message);
  std::string text_;
};

// Opens a data source with the KESTREL driver alone (registered when needed);
// nullptr when it does not open.
GDALDatasetUniquePtr openWithDriver(const std::string& path, unsigned flags = GDAL_OF_VECTOR);

// "lines 1 2; nodes 1 2 3": the feature ids each non-empty layer gives when
// read through, or "not opened".
std::string featureIds(const std::string& path);

}  // namespace kestrel::gis::testing
