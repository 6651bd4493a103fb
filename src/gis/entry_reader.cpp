/*
 * Opens a data base's two files and hands out their records from windows in memory. readSource
 * reads the head and the file lengths once; an EntryReader then keeps one window for each file,
 * sized by its reach, and decodes entries and positions from the bytes there. A pointer from a
 * window lasts only until the next call on that window.
 */
#include "gis/entry_reader.h"

#include <array>

#include "database/coordinate_file_format.h"
#include "database/index_file_format.h"
#include "database/record_routines.h"

namespace kestrel::gis {

namespace {

// Windows of about 256 KiB: long enough that a pass costs few system calls,
// short enough to stay in the cache while its records are decoded.
constexpr std::size_t kIndexWindow = 12800;
constexpr std::size_t kCoordinateWindow = 32768;

}  // namespace

DataBaseSource readSource(const DataBasePaths& paths) {
  DataBaseSource source;
  source.paths = paths;
  VirtualFile index = VirtualFile::openForReading(paths.index);
  VirtualFile coordinates = VirtualFile::openForReading(paths.coordinates);
  std::array<std::uint8_t, kIndexRecordSize> indexHeader;
  std::array<std::uint8_t, kHeadRecordsSize> titleAndCorners;
  index.read(0, indexHeader);
  coordinates.read(0, titleAndCorners);
  source.head = decodeHead(indexHeader.data(), titleAndCorners.data());
  source.index = RecordsOnDisk::of(index.size(), kIndexRecordSize);
  source.coordinates = RecordsOnDisk::of(coordinates.size(), kCoordinateRecordSize);
  source.entryBound = lastEntryOnDisk(source.head.header.entryCount, source.index);
  source.parallel = readsInParallel(paths.index) && readsInParallel(paths.coordinates);
  return source;
}

const std::uint8_t* RecordWindow::records(std::uint64_t n, std::size_t count) {
  // With a window of 12800, asking for record 2 reads records 2 to 12801; 12801 is then served
  // from memory and 12802 starts a new read.
  if (n >= first_ && n + count <= first_ + held_) return bytes_.data() + (n - first_) * recordSize_;
  // An entry longer than the window still comes back in one piece, so a window of 1 is enough for
  // single entries.
  std::size_t wanted = std::max(count, windowRecords_);
  if (bytes_.size() < wanted * recordSize_) bytes_.resize(wanted * recordSize_);
  file_.read((n - 1) * recordSize_, {bytes_.data(), wanted * recordSize_});
  first_ = n;
  held_ = wanted;
  return bytes_.data();
}

// Keeps a reference to the source, which must outlive the reader.
EntryReader::EntryReader(const DataBaseSource& source, Reach reach)
    : source_(source),
      index_(VirtualFile::openForReading(source.paths.index), kIndexRecordSize,
             reach == Reach::kLongRuns ? kIndexWindow : 1),
      coordinates_(VirtualFile::openForReading(source.paths.coordinates), kCoordinateRecordSize,
                   reach == Reach::kLongRuns ? kCoordinateWindow : 1) {}

void EntryReader::positions(const EntryRecords& held, std::vector<Position>& out) {
  out.resize(held.count);
  if (held.count == 0) return;
  const std::uint8_t* records = recordsOf(held);
  for (std::size_t j = 0; j < out.size(); ++j) out[j] = decodePosition(records + j * kCoordinateRecordSize);
}

}  // namespace kestrel::gis
