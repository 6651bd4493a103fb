// Layout of the coordinate file (".LSF"): 8-byte records numbered from 1.
// Record 1 holds the 8-character title, records 2-5 the four corners, and
// records 6 and up one position each; x in bytes 1-4, y in 5-8, MBF singles.
#pragma once

#include <cstddef>
#include <cstdint>

#include "database/coding.h"
#include "database/data_base.h"

namespace kestrel {

inline constexpr std::size_t kCoordinateRecordSize = 8;

inline constexpr float kTitleRecord = 1;
inline constexpr float kFirstCornerRecord = 2;
inline constexpr std::size_t kTitleLength = 8;
inline constexpr int kCornerCount = 4;
// The last record of the title and corners: an empty data base's lastUsedRecord.
inline constexpr float kLastHeadRecord = 5;
// The bytes of records 1 to 5.
inline constexpr std::size_t kHeadRecordsSize = 5 * kCoordinateRecordSize;

inline constexpr std::size_t kXOffset = 0;
inline constexpr std::size_t kYOffset = 4;

// The position an 8-byte coordinate record holds.
inline Position decodePosition(const std::uint8_t* record) {
  return {decodeMbfSingle(record + kXOffset), decodeMbfSingle(record + kYOffset)};
}

}  // namespace kestrel
