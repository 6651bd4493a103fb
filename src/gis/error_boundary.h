// The one place where the driver catches the failures of the data base
// library: every call GDAL makes into the driver that reads or writes the
// files runs inside runGuarded, and a failure becomes a CPLError naming the
// file and the entry where it happened. Nothing of the failure crosses into
// GDAL as an exception.
#pragma once

#include <exception>
#include <string>

#include "errors/run_error.h"

namespace kestrel::gis {

// Where the work is, kept up to date by the work itself for the message.
struct Place {
  std::string file;
  long entry = 0;                // 0: no entry in particular
  const char* during = nullptr;  // what the work was doing, when it is not plain
};

void reportFailure(const Place& place, const std::string& message);

// Runs work(); returns false after reporting a failure.
template <class Work>
bool runGuarded(const Place& place, Work&& work) {
  try {
    work();
    return true;
  } catch (const RunError& error) {
    reportFailure(place, error.message());
  } catch (const std::exception& error) {  // running out of memory, say
    reportFailure(place, error.what());
  }
  return false;
}

}  // namespace kestrel::gis
