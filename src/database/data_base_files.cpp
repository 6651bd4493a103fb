/*
 * Opens the index and coordinate files of a data base, and its node file where there is one, as
 * fixed-length record files over block files. The blocks come either from a SharedBlockFiles the
 * caller passes or from the object's own. Constructors taking a base name turn it into paths first
 * and delegate to those taking paths.
 */
#include "database/data_base_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <exception>

#include "database/coordinate_file_format.h"
#include "database/index_file_format.h"
#include "database/node_file_format.h"

namespace kestrel {

namespace {

// The index and coordinate files alone.
DataBasePaths pathsOfBase(const std::string& baseName) {
  DataBasePaths paths = menuDataBasePaths(baseName);
  // An empty node path makes opensNodeFile answer false, so an open by base name never touches a
  // node file.
  paths.nodes.clear();
  return paths;
}

// Whether the data base has the node file of its paths to open: for reading
// alone, a node file that does not exist is none.
bool opensNodeFile(const DataBasePaths& paths, FileAccess access) {
  if (paths.nodes.empty()) return false;
  struct stat info {};
  // Only ENOENT counts as no node file; after any other stat failure the open goes ahead and meets
  // the error itself, so an unreachable file does not pass for a missing one.
  return access != FileAccess::kReadOnly || ::stat(paths.nodes.c_str(), &info) == 0 || errno != ENOENT;
}

}  // namespace

bool fourDistinctFiles(const DataBaseFiles& in, const DataBaseFiles& out) {
  if (in.index.recordLength() != kIndexRecordSize || out.index.recordLength() != kIndexRecordSize ||
      in.coordinates.recordLength() != kCoordinateRecordSize ||
      out.coordinates.recordLength() != kCoordinateRecordSize) {
    return false;
  }
  const RandomFile* all[] = {&in.index, &in.coordinates, &out.index, &out.coordinates};
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 4; ++j) {
      if (all[i]->sharesFileWith(*all[j])) return false;
    }
  }
  return true;
}

DataBase::DataBase(SharedBlockFiles& shared, const DataBasePaths& paths, FileAccess access)
    : paths_(paths),
      index_(shared.open(paths.index, access), kIndexRecordSize),
      coordinates_(shared.open(paths.coordinates, access), kCoordinateRecordSize) {
  if (opensNodeFile(paths, access)) nodes_.emplace(shared.open(paths.nodes, access), kNodeRecordSize);
}

// own_ is declared before the files, so it is already built when their initializers open blocks
// through it.
DataBase::DataBase(const DataBasePaths& paths, FileAccess access, StopToken stop)
    : paths_(paths),
      own_(stop),
      index_(own_.open(paths.index, access), kIndexRecordSize),
      coordinates_(own_.open(paths.coordinates, access), kCoordinateRecordSize) {
  if (opensNodeFile(paths, access)) nodes_.emplace(own_.open(paths.nodes, access), kNodeRecordSize);
}

DataBase::DataBase(const std::string& baseName, FileAccess access, StopToken stop)
    : DataBase(pathsOfBase(baseName), access, stop) {}

DataBase::DataBase(SharedBlockFiles& shared, const std::string& baseName, FileAccess access)
    : DataBase(shared, pathsOfBase(baseName), access) {}

void DataBase::close() {
  // A RunError from one file does not keep the others from being closed; the first is rethrown at
  // the end and later ones are dropped.
  std::exception_ptr first;
  for (RandomFile* file : {&index_, &coordinates_, nodes_ ? &*nodes_ : nullptr}) {
    if (file == nullptr) continue;
    try {
      file->close();
    } catch (const RunError&) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace kestrel
