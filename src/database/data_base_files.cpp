#include "database/data_base_files.h"

#include <exception>

#include "database/coordinate_file_format.h"
#include "database/index_file_format.h"

namespace kestrel {

DataBase::DataBase(SharedBlockFiles& shared, const std::string& baseName, FileAccess access)
    : index_(shared.open(baseName + kIndexExtension, access), kIndexRecordSize),
      coordinates_(shared.open(baseName + kCoordinateExtension, access), kCoordinateRecordSize) {}

DataBase::DataBase(const std::string& baseName, FileAccess access)
    : index_(BlockFile::open(baseName + kIndexExtension, access), kIndexRecordSize),
      coordinates_(BlockFile::open(baseName + kCoordinateExtension, access), kCoordinateRecordSize) {}

void DataBase::close() {
  std::exception_ptr first;
  for (RandomFile* file : {&index_, &coordinates_}) {
    try {
      file->close();
    } catch (const RunError&) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace kestrel
