// Files opened as numbers of a menu run's table: random-access files, text
// files and the two files of a data base.
#pragma once

#include <cstddef>
#include <string>

#include "database/data_base_files.h"
#include "files/random_file.h"
#include "numbered_files/file_table.h"
#include "text/text_file.h"

namespace kestrel {

// Opens `name` for random access as file `number` of the table: by default
// read-write, created when missing, never emptied.
RandomFile& openRandomFile(FileTable& table, int number, const std::string& name, std::size_t recordLength,
                           FileAccess access = FileAccess::kReadWrite);

// Opens `name` as text file `number`: as openTextFile of the text files,
// and a file to be written that the table holds open is File already open
// (55), since writing it would change what the run reads.
TextFile& openTextFile(FileTable& table, int number, const std::string& name, TextMode mode);

// Opens the index and the coordinate file of the data base the menu names
// `baseName` as the two numbered files given.
DataBaseFiles openDataBase(FileTable& table, int indexNumber, int coordinateNumber, const std::string& baseName,
                           FileAccess access = FileAccess::kReadWrite);

}  // namespace kestrel
