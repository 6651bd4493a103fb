// Copying entries with their positions from an input data base to the end of
// an output data base in long runs: the input is read through views of its
// files (see BlockFileView), the output written into the blocks held in
// place, and every block is loaded, and every changed block written out, just
// where reading and writing each record with the record routines would do
// it. A failure therefore leaves the files as the record routines leave them.
// finish() leaves the four record buffers as those routines would.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "database/data_base_files.h"
#include "database/last_records.h"
#include "files/block_file.h"

namespace kestrel {

class EntryAppender {
 public:
  // None unless the four files are four different files on disk with the
  // record lengths of an index and a coordinate file.
  static std::optional<EntryAppender> open(const DataBaseFiles& in, const DataBaseFiles& out);

  // Input index record k + 1 (k a whole number from 1 to 2^24 - 2) as a
  // readEntry of it reads it: 20 bytes, valid until the next call.
  const std::uint8_t* readEntry(std::uint32_t k);
  // writePosition(to + j - 1, readPosition(from + j - 1)) for j = 1 to count.
  void copyPositions(float from, float to, std::int16_t count);
  // writeEntry(k, {firstRecord, lastRecord, and the code and values of `read`,
  // an index record as readEntry gave it}).
  void writeEntry(float k, float firstRecord, float lastRecord, const std::uint8_t* read);
  // The record buffers as the last reads and writes leave them.
  void finish();

 private:
  EntryAppender(const DataBaseFiles& in, const DataBaseFiles& out);
  void copyThroughRoutines(float from, float to, std::int16_t count);

  DataBaseFiles in_;
  DataBaseFiles out_;
  BlockFileView entries_;
  BlockFileView positions_;
  LastRecords last_;
  std::vector<std::uint8_t> run_;  // positions of one entry on their way to blocks not held
};

}  // namespace kestrel
