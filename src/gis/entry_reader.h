// Reading a data base's entries and their positions straight from the bytes
// of its files, in windows of many records at once for the passes over
// every entry: the entries of the index file's whole records, each with the
// records it holds by the rule of held_records.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "database/data_base.h"
#include "database/data_base_paths.h"
#include "database/held_records.h"
#include "database/index_file_format.h"
#include "gis/virtual_files.h"

namespace kestrel::gis {

// What every reader of an open data base shares: its paths, its head and
// what its files hold, read once when it is opened.
struct DataBaseSource {
  DataBasePaths paths;
  DataBaseHead head;
  RecordsOnDisk index;        // the lengths of the index file
  RecordsOnDisk coordinates;  // and of the coordinate file
  float entryBound = 0;       // the last entry read: the header's count, never past the whole records
  bool parallel = false;      // whether passes may read on several threads
};

// Reads the head; raises the file errors of the paths.
DataBaseSource readSource(const DataBasePaths& paths);

// Records of one file read in windows: a record not in the window held is
// read with the ones after it, up to the window's length, so that a pass
// forward reads the file in long pieces and a single read reads no more
// than it needs.
class RecordWindow {
 public:
  RecordWindow(VirtualFile file, std::size_t recordSize, std::size_t windowRecords)
      : file_(std::move(file)), recordSize_(recordSize), windowRecords_(windowRecords) {}
  // Records n to n + count - 1 (n from 1), in place until the next call.
  const std::uint8_t* records(std::uint64_t n, std::size_t count);

 private:
  VirtualFile file_;
  std::size_t recordSize_;
  std::size_t windowRecords_;
  std::vector<std::uint8_t> bytes_;
  std::uint64_t first_ = 0;  // records first_ to first_ + held_ - 1 are in bytes_
  std::uint64_t held_ = 0;
};

class EntryReader {
 public:
  enum class Reach { kLongRuns, kSingleEntries };
  EntryReader(const DataBaseSource& source, Reach reach);

  // Entry k (from 1), as readEntry gives it.
  EntryRecord entry(std::uint32_t k) { return decodeEntry(index_.records(std::uint64_t(k) + 1, 1)); }
  EntryRecords records(const EntryRecord& entry) const { return entryRecords(entry, source_.coordinates); }
  // The coordinate records an entry holds, in place until the next call.
  const std::uint8_t* recordsOf(const EntryRecords& held) {
    return coordinates_.records(held.first, std::size_t(held.count));
  }
  // The positions of an entry that holds records into `out`, whose memory is used again.
  void positions(const EntryRecords& held, std::vector<Position>& out);

 private:
  const DataBaseSource& source_;
  RecordWindow index_;
  RecordWindow coordinates_;
};

}  // namespace kestrel::gis
