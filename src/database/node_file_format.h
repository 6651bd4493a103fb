// Layout of the node file (".NOD"): 10-byte records numbered from 1. Record 1
// holds nodeCount (16-bit little-endian) and eight spaces; record k + 1 holds
// node k: x and y (MBF singles) and endCount (16-bit little-endian).
#pragma once

#include <cstddef>

namespace kestrel {

inline constexpr std::size_t kNodeRecordSize = 10;

inline constexpr std::size_t kNodeCountOffset = 0;
inline constexpr std::size_t kNodeHeaderPadOffset = 2;  // bytes 3-10: eight spaces
inline constexpr std::size_t kNodeXOffset = 0;
inline constexpr std::size_t kNodeYOffset = 4;
inline constexpr std::size_t kEndCountOffset = 8;

// A 16-bit nodeCount holds at most this many nodes.
inline constexpr int kMaxNodes = 32767;

}  // namespace kestrel
