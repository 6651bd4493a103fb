/*
 * Joins the filled-in parts of a Place into a prefix and raises one GDAL error, such as "KESTREL:
 * a.ndx: entry 7: " and the message.
 */
#include "gis/error_boundary.h"

#include <cpl_error.h>

namespace kestrel::gis {

void reportFailure(const Place& place, const std::string& message) {
  std::string where = place.file;
  if (place.entry > 0) where += ": entry " + std::to_string(place.entry);
  if (place.during != nullptr) where += std::string(": ") + place.during;
  CPLError(CE_Failure, CPLE_AppDefined, "KESTREL: %s: %s", where.c_str(), message.c_str());
}

}  // namespace kestrel::gis
