#include "gis/error_boundary.h"

#include <cpl_error.h>

namespace kestrel::gis {

void reportFailure(const Place& place, const std::string& message) {
  if (place.entry > 0) {
    CPLError(CE_Failure, CPLE_AppDefined, "KESTREL: %s: entry %ld: %s", place.file.c_str(), place.entry,
             message.c_str());
  } else {
    CPLError(CE_Failure, CPLE_AppDefined, "KESTREL: %s: %s", place.file.c_str(), message.c_str());
  }
}

}  // namespace kestrel::gis
