/*
 * Turns a failure into one CPLError line that names the file, entry, place in the file and step,
 * leaving out what is not known.
 */
#include "gis/error_boundary.h"

#include <cpl_error.h>

namespace kestrel::gis {

namespace {

void report(const Place& place, const std::string& file, const std::string& within, const std::string& message) {
  std::string where = file;
  if (place.entry > 0) where += ": entry " + std::to_string(place.entry);
  if (!within.empty()) where += ": " + within;
  if (place.during != nullptr) where += std::string(": ") + place.during;
  CPLError(CE_Failure, CPLE_AppDefined, "KESTREL: %s: %s", where.c_str(), message.c_str());
}

}  // namespace

void reportFailure(const Place& place, const std::string& message) { report(place, place.file, {}, message); }

void reportFailure(const Place& place, const RunError& error) {
  // The error's own file goes before the place's, which is only where the work last was.
  const ErrorPlace& named = error.place();
  report(place, named.file.empty() ? place.file : named.file, named.within, error.explanation());
}

}  // namespace kestrel::gis
