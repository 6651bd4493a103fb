// The one place where the driver catches the failures of the data base
// library: every call GDAL makes into the driver that reads or writes the
// files runs inside runGuarded, and a failure becomes a CPLError naming the
// file and the entry where it happened. Nothing of the failure crosses into
// GDAL as an exception.
#pragma once

#include <exception>
#include <new>
#include <string>

#include "errors/run_error.h"

namespace kestrel::gis {

// Where the work is, kept up to date by the work itself for the message.
struct Place {
  std::string file;
  long entry = 0;                // 0: no entry in particular
  const char* during = nullptr;  // what the work was doing, when it is not plain
};

// "KESTREL: file: entry k: what: message".
void reportFailure(const Place& place, const std::string& message);
// The same for an error of the libraries, by its reason and with the file
// and the place in it that the error names, where it names them.
void reportFailure(const Place& place, const RunError& error);

// Runs work(); returns false after reporting a failure.
template <class Work>
bool runGuarded(const Place& place, Work&& work) {
  try {
    work();
    return true;
  } catch (const RunError& error) {
    reportFailure(place, error);
  } catch (const std::bad_alloc&) {
    reportFailure(place, std::string(reasonText(ErrorReason::kOutOfMemory)));
  } catch (const std::exception& error) {
    reportFailure(place, error.what());
  }
  return false;
}

}  // namespace kestrel::gis
