/*
 * Opens files under numbers of the table: the number is checked first, then the file is opened and
 * installed, and the caller gets a reference to it.
 */
#include "numbered_files/numbered_opens.h"

#include "database/coordinate_file_format.h"
#include "database/index_file_format.h"

namespace kestrel {

RandomFile& openRandomFile(FileTable& table, int number, const std::string& name, std::size_t recordLength,
                           FileAccess access) {
  // Checked before the open, since a read-write open creates a missing file.
  table.checkFree(number);
  return table.install(number, std::make_unique<RandomFile>(table.blockFiles().open(name, access), recordLength));
}

TextFile& openTextFile(FileTable& table, int number, const std::string& name, TextMode mode) {
  table.checkFree(number);
  // Reading a file the table already holds is let through, and an empty name skips the check.
  if (mode != TextMode::kInput && !name.empty() && table.holdsFile(name)) raiseError(kFileAlreadyOpen);
  return table.install(number, openTextFile(name, mode, table.stop()));
}

DataBaseFiles openDataBase(FileTable& table, int indexNumber, int coordinateNumber, const std::string& baseName,
                           FileAccess access) {
  DataBasePaths paths = menuDataBasePaths(baseName);
  RandomFile& index = openRandomFile(table, indexNumber, paths.index, kIndexRecordSize, access);
  // The index file holds its number by now, so coordinateNumber must differ from indexNumber.
  RandomFile& coordinates = openRandomFile(table, coordinateNumber, paths.coordinates, kCoordinateRecordSize, access);
  return {index, coordinates};
}

}  // namespace kestrel
