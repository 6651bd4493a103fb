// Layout of the index file (".NDX"): 20-byte records numbered from 1, every
// number an MBF single. Record 1 is the header, record k + 1 holds entry k.
#pragma once

#include <cstddef>
#include <cstdint>

#include "database/coding.h"
#include "database/data_base.h"

namespace kestrel {

inline constexpr std::size_t kIndexRecordSize = 20;

// Record 1, the header. Bytes 13-20 are not set by the header routine.
inline constexpr std::size_t kEntryCountOffset = 0;
inline constexpr std::size_t kSecondValueOffset = 4;
inline constexpr std::size_t kLastUsedRecordOffset = 8;

// Record k + 1, entry k.
inline constexpr std::size_t kFirstRecordOffset = 0;
inline constexpr std::size_t kLastRecordOffset = 4;
inline constexpr std::size_t kCodeOffset = 8;
inline constexpr std::size_t kValueAOffset = 12;
inline constexpr std::size_t kValueBOffset = 16;

// The entry a 20-byte index record holds.
inline EntryRecord decodeEntry(const std::uint8_t* record) {
  return {decodeMbfSingle(record + kFirstRecordOffset), decodeMbfSingle(record + kLastRecordOffset),
          decodeMbfSingle(record + kCodeOffset), decodeMbfSingle(record + kValueAOffset),
          decodeMbfSingle(record + kValueBOffset)};
}

}  // namespace kestrel
