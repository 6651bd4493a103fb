// A data base as the record routines see it: its index file and its
// coordinate file, open for random access. Everything that reads or writes a
// data base is handed the one it works on.
#pragma once

#include <optional>
#include <string>

#include "database/data_base_paths.h"
#include "files/block_file.h"
#include "files/random_file.h"

namespace kestrel {

struct DataBaseFiles {
  RandomFile& index;        // ".NDX", 20-byte records
  RandomFile& coordinates;  // ".LSF", 8-byte records
};

// Whether the four files of an input and an output data base are four
// different files on disk with the record lengths of an index and a
// coordinate file: then no read or write of one can move another's blocks,
// which the long runs' ways of reading and writing rely on.
bool fourDistinctFiles(const DataBaseFiles& in, const DataBaseFiles& out);

// A data base opened on its own, outside the numbered files of the menu: it
// owns its files. Opens made through one SharedBlockFiles share the blocks of
// a file on disk; a DataBase and its SharedBlockFiles belong to one thread at
// a time.
//
// Opened for reading alone (FileAccess::kReadOnly), as the readers that judge
// a data base open it (the tools, for one): nothing is created or written,
// every refusal is raised naming its file, and a node file that does not
// exist is none, not an error.
class DataBase {
 public:
  // The index and coordinate files of the paths, and the node file unless its
  // path is empty. Its files stop loading blocks once `stop` asks them to.
  explicit DataBase(const DataBasePaths& paths, FileAccess access = FileAccess::kReadWrite, StopToken stop = {});
  // The index and coordinate files of the data base the menu names `baseName`.
  explicit DataBase(const std::string& baseName, FileAccess access = FileAccess::kReadWrite, StopToken stop = {});
  DataBase(SharedBlockFiles& shared, const std::string& baseName, FileAccess access = FileAccess::kReadWrite);

  const DataBasePaths& paths() const { return paths_; }
  DataBaseFiles files() { return {index_, coordinates_}; }
  // The node file, when one was opened.
  RandomFile* nodeFile() { return nodes_ ? &*nodes_ : nullptr; }
  // The lengths of the files in bytes, writes still held included.
  std::uint64_t indexBytes() const { return index_.blocks().size(); }
  std::uint64_t coordinateBytes() const { return coordinates_.blocks().size(); }
  // Writes out what is still held; raises the first failure after trying all.
  void close();

 private:
  DataBase(SharedBlockFiles& shared, const DataBasePaths& paths, FileAccess access);

  DataBasePaths paths_;
  SharedBlockFiles own_;  // unless the files are shared with other opens
  RandomFile index_;
  RandomFile coordinates_;
  std::optional<RandomFile> nodes_;
};

}  // namespace kestrel
