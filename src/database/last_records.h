// What the record buffers hold after a run of record reads and writes: each
// file's buffer holds the last record moved through it. The long runs move
// records in memory of their own instead; they keep the last record of each
// file here and leave it in the buffers at the end, as the record routines
// would have.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "database/coordinate_file_format.h"
#include "database/data_base_files.h"
#include "database/index_file_format.h"

namespace kestrel {

template <std::size_t kLength>
struct LastRecord {
  std::array<std::uint8_t, kLength> bytes{};
  bool moved = false;  // none was moved: the buffer keeps what it holds

  void note(const std::uint8_t* record) {
    std::memcpy(bytes.data(), record, kLength);
    moved = true;
  }
  void leaveIn(RandomFile& file) const {
    if (moved) std::memcpy(file.buffer().data(), bytes.data(), kLength);
  }
};

using LastEntryRecord = LastRecord<kIndexRecordSize>;
using LastPositionRecord = LastRecord<kCoordinateRecordSize>;

// The last records read from an input data base and written to an output.
struct LastRecords {
  LastEntryRecord entryRead;
  LastPositionRecord positionRead;
  LastEntryRecord entryWritten;
  LastPositionRecord positionWritten;

  void leaveIn(const DataBaseFiles& in, const DataBaseFiles& out) const {
    entryRead.leaveIn(in.index);
    positionRead.leaveIn(in.coordinates);
    entryWritten.leaveIn(out.index);
    positionWritten.leaveIn(out.coordinates);
  }
};

}  // namespace kestrel
