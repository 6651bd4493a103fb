// Byte encodings of the data base files: Microsoft Binary Format singles
// (4 bytes: fraction bits 7-0, 15-8, sign and bits 22-16, exponent) and 16-bit
// little-endian two's complement integers.
#pragma once

#include <bit>
#include <cstdint>

#include "textio/run_error.h"

namespace kestrel {

// Exponent bytes 0, 1 and 2 read as +0.0; otherwise the same sign and fraction
// with the IEEE biased exponent e - 2. No rounding occurs.
inline float decodeMbfSingle(const std::uint8_t* bytes) {
  std::uint32_t exponent = bytes[3];
  if (exponent <= 2) return 0.0f;
  std::uint32_t sign = (bytes[2] & 0x80u) << 24;
  std::uint32_t fraction = (std::uint32_t(bytes[2] & 0x7Fu) << 16) | (std::uint32_t(bytes[1]) << 8) | bytes[0];
  return std::bit_cast<float>(sign | ((exponent - 2) << 23) | fraction);
}

// Zeros and subnormals become four zero bytes; magnitudes of 2^127 and more,
// infinities and NaN cannot be held and end the run with Overflow.
inline void encodeMbfSingle(float value, std::uint8_t* bytes) {
  std::uint32_t ieee = std::bit_cast<std::uint32_t>(value);
  std::uint32_t exponent = (ieee >> 23) & 0xFFu;
  if (exponent == 0) {
    bytes[0] = bytes[1] = bytes[2] = bytes[3] = 0;
    return;
  }
  if (exponent >= 254) raiseError(kOverflow);
  bytes[0] = static_cast<std::uint8_t>(ieee);
  bytes[1] = static_cast<std::uint8_t>(ieee >> 8);
  bytes[2] = static_cast<std::uint8_t>(((ieee >> 16) & 0x7Fu) | ((ieee >> 24) & 0x80u));
  bytes[3] = static_cast<std::uint8_t>(exponent + 2);
}

inline std::int16_t decodeFixed16(const std::uint8_t* bytes) {
  return static_cast<std::int16_t>(std::uint16_t(bytes[0]) | (std::uint16_t(bytes[1]) << 8));
}

inline void encodeFixed16(std::int16_t value, std::uint8_t* bytes) {
  auto raw = static_cast<std::uint16_t>(value);
  bytes[0] = static_cast<std::uint8_t>(raw);
  bytes[1] = static_cast<std::uint8_t>(raw >> 8);
}

}  // namespace kestrel
