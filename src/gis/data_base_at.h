// A data base opened from the paths of its files, which need not end in the
// upper-case extensions the program itself gives them: its index and
// coordinate files for the record routines, and its node file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "database/data_base_files.h"
#include "gis/data_base_paths.h"
#include "textio/files/block_file.h"
#include "textio/files/random_file.h"

namespace kestrel::gis {

class DataBaseAt {
 public:
  // Raises the RunError of a file that cannot be opened. With kReadWrite the
  // three files are created when missing; with kReadOnly a missing node file
  // (an empty path) is left closed.
  DataBaseAt(const DataBasePaths& paths, FileAccess access);

  const DataBasePaths& paths() const { return paths_; }
  DataBaseFiles files() { return {index_, coordinates_}; }
  RandomFile* nodeFile() { return nodes_ ? &*nodes_ : nullptr; }

  // Whole records each file holds; a record cut short at the end of a file
  // does not count.
  std::uint64_t wholeIndexRecords() const;
  std::uint64_t wholeCoordinateRecords() const;
  std::uint64_t wholeNodeRecords() const;

  // Writes out what is still held; raises the failure of a write.
  void close();

 private:
  DataBasePaths paths_;
  SharedBlockFiles shared_;
  std::shared_ptr<BlockFile> indexBlocks_;
  std::shared_ptr<BlockFile> coordinateBlocks_;
  std::shared_ptr<BlockFile> nodeBlocks_;
  RandomFile index_;
  RandomFile coordinates_;
  std::optional<RandomFile> nodes_;
};

}  // namespace kestrel::gis
