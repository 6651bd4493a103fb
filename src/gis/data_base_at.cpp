#include "gis/data_base_at.h"

#include "database/coordinate_file_format.h"
#include "database/index_file_format.h"
#include "database/node_file_format.h"

namespace kestrel::gis {

namespace {

std::shared_ptr<BlockFile> openIfNamed(SharedBlockFiles& shared, const std::string& path, FileAccess access) {
  return path.empty() ? nullptr : shared.open(path, access);
}

std::uint64_t wholeRecords(const std::shared_ptr<BlockFile>& file, std::size_t recordLength) {
  return file ? file->size() / recordLength : 0;
}

}  // namespace

DataBaseAt::DataBaseAt(const DataBasePaths& paths, FileAccess access)
    : paths_(paths),
      indexBlocks_(shared_.open(paths.index, access)),
      coordinateBlocks_(shared_.open(paths.coordinates, access)),
      nodeBlocks_(openIfNamed(shared_, paths.nodes, access)),
      index_(indexBlocks_, kIndexRecordSize),
      coordinates_(coordinateBlocks_, kCoordinateRecordSize) {
  if (nodeBlocks_) nodes_.emplace(nodeBlocks_, kNodeRecordSize);
}

std::uint64_t DataBaseAt::wholeIndexRecords() const { return wholeRecords(indexBlocks_, kIndexRecordSize); }
std::uint64_t DataBaseAt::wholeCoordinateRecords() const {
  return wholeRecords(coordinateBlocks_, kCoordinateRecordSize);
}
std::uint64_t DataBaseAt::wholeNodeRecords() const { return wholeRecords(nodeBlocks_, kNodeRecordSize); }

void DataBaseAt::close() {
  // A failure raises at once; the files not yet closed then write what they
  // hold as they are released, and the failure already reported covers them.
  index_.close();
  coordinates_.close();
  if (nodes_) nodes_->close();
}

}  // namespace kestrel::gis
