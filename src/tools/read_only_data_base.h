// A data base opened for reading alone: its index and coordinate files, and
// its node file when there is one. Nothing opened here can be written, and a
// missing file is never created.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "database/data_base_files.h"
#include "files/block_file.h"
#include "files/random_file.h"
#include "tools/data_base_paths.h"

namespace kestrel::tools {

class ReadOnlyDataBase {
 public:
  // Raises the refusal of the index or the coordinate file, its message
  // naming the file ("cannot open HARBOUR.LSF: File not found").
  explicit ReadOnlyDataBase(const DataBasePaths& paths);

  const DataBasePaths& paths() const { return paths_; }
  DataBaseFiles files() { return {index_, coordinates_}; }
  RandomFile& index() { return index_; }
  RandomFile& coordinates() { return coordinates_; }

  // The node file, or none when it does not exist; a node file that exists
  // but cannot be read raises as the other two do.
  std::optional<RandomFile> openNodes();

  std::uint64_t indexBytes() const { return indexBytes_; }
  std::uint64_t coordinateBytes() const { return coordinateBytes_; }

 private:
  DataBasePaths paths_;
  SharedBlockFiles shared_;
  std::uint64_t indexBytes_ = 0;
  std::uint64_t coordinateBytes_ = 0;
  RandomFile index_;
  RandomFile coordinates_;
};

// The bytes a file holds, or none when it does not exist.
std::optional<std::uint64_t> fileBytes(const std::string& path);

}  // namespace kestrel::tools
