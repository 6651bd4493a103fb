// A data base as the record routines see it: its index file and its
// coordinate file, open for random access. Everything that reads or writes a
// data base is handed the one it works on.
#pragma once

#include <string>

#include "textio/files/block_file.h"
#include "textio/files/random_file.h"

namespace kestrel {

struct DataBaseFiles {
  RandomFile& index;        // ".NDX", 20-byte records
  RandomFile& coordinates;  // ".LSF", 8-byte records
};

// A data base opened by its base name on its own, outside the numbered files
// of the menu: it owns its two files. Opens made through one SharedBlockFiles
// share the blocks of a file on disk; a DataBase and its SharedBlockFiles
// belong to one thread at a time.
class DataBase {
 public:
  DataBase(SharedBlockFiles& shared, const std::string& baseName, FileAccess access = FileAccess::kReadWrite);
  // Files shared with no other open.
  explicit DataBase(const std::string& baseName, FileAccess access = FileAccess::kReadWrite);

  DataBaseFiles files() { return {index_, coordinates_}; }
  // Writes out what is still held; raises the first failure after trying both.
  void close();

 private:
  RandomFile index_;
  RandomFile coordinates_;
};

}  // namespace kestrel
