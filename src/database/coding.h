// Byte encodings of the data base files: Microsoft Binary Format singles
// (4 bytes: fraction bits 7-0, 15-8, sign and bits 22-16, exponent) and 16-bit
// little-endian two's complement integers.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "errors/run_error.h"

namespace kestrel {

// Exponent bytes 0, 1 and 2 read as +0.0; otherwise the same sign and fraction
// with the IEEE biased exponent e - 2. No rounding occurs.
inline float decodeMbfSingle(const std::uint8_t* bytes) {
  std::uint32_t mbf = std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16) |
                      (std::uint32_t(bytes[3]) << 24);
  std::uint32_t exponent = mbf >> 24;
  if (exponent <= 2) return 0.0f;
  std::uint32_t sign = (mbf << 8) & 0x80000000u;
  return std::bit_cast<float>(sign | ((exponent - 2) << 23) | (mbf & 0x7FFFFFu));
}

// Whether encodeMbfSingle takes the value without Overflow.
inline bool encodableAsMbf(float value) { return ((std::bit_cast<std::uint32_t>(value) >> 23) & 0xFFu) < 254; }

// The exponent byte encodeMbfSingle writes for the value: 0 for zeros and
// subnormals, else the IEEE biased exponent + 2 (256 and 257 for what it
// cannot write).
inline std::uint32_t mbfExponentOf(float value) {
  std::uint32_t exponent = (std::bit_cast<std::uint32_t>(value) >> 23) & 0xFFu;
  return exponent == 0 ? 0 : exponent + 2;
}
// From this exponent byte on, magnitudes of 2^64 and more: their squares
// overflow a single.
inline constexpr std::uint32_t kMbfSquareOverflowExponent = 193;
// From this one on, magnitudes of 2^125 and more: a file holds them, but so
// near the end of the range of a single that the operations' sums and
// squares of them overflow. Check calls them faults.
inline constexpr std::uint32_t kMbfHugeExponent = 254;

// What the raw bytes of an MBF single say beyond its value: exponent bytes
// of 254 and 255 stand for magnitudes of 2^125 and more, exponent bytes of
// 193 to 253 for magnitudes whose squares overflow a single, and exponent
// bytes of 0, 1 and 2 read as 0.0 whatever the other bytes hold.
enum class MbfOddity : std::uint8_t { kNone, kHugeExponent, kReadsAsZero, kSquareOverflows };

inline MbfOddity mbfOddity(const std::uint8_t* field) {
  std::uint8_t exponent = field[3];
  if (exponent >= kMbfHugeExponent) return MbfOddity::kHugeExponent;
  if (exponent >= kMbfSquareOverflowExponent) return MbfOddity::kSquareOverflows;
  if (exponent <= 2 && (field[0] | field[1] | field[2] | field[3]) != 0) return MbfOddity::kReadsAsZero;
  return MbfOddity::kNone;
}

// Whether any of `count` consecutive singles is odd, taking exponent bytes
// from `firstOdd` on (the squares that overflow matter only for
// coordinates) as odd: one branch-free pass, so that the usual clean run
// costs a scan at memory speed. Exponent bytes from 3 up to `firstOdd` are
// the usual case; of the others, only four zero bytes (0.0 as written) are
// not odd.
inline bool anyMbfOddity(const std::uint8_t* fields, std::size_t count, unsigned firstOdd = kMbfHugeExponent) {
  unsigned odd = 0;
  unsigned usual = firstOdd - 3u;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* field = fields + 4 * i;
    unsigned exponent = field[3];
    unsigned unusual = unsigned(exponent - 3u >= usual);
    unsigned zero = unsigned((field[0] | field[1] | field[2] | exponent) == 0);
    odd |= unusual & ~zero;
  }
  return (odd & 1u) != 0;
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
  // Built as one word and stored at once: the record copy that follows reads
  // the field whole, which a store of four separate bytes would stall.
  std::uint32_t mbf = (ieee & 0x7FFFFFu) | ((ieee >> 8) & 0x800000u) | ((exponent + 2) << 24);
  const std::uint8_t word[4] = {static_cast<std::uint8_t>(mbf), static_cast<std::uint8_t>(mbf >> 8),
                                static_cast<std::uint8_t>(mbf >> 16), static_cast<std::uint8_t>(mbf >> 24)};
  std::memcpy(bytes, word, 4);
}

// Writes what encodeMbfSingle(decodeMbfSingle(from + 4 * i), to + 4 * i)
// writes for i = 0 to count - 1, without the floats between: a single read
// has a biased exponent of at most 253, so it is never an Overflow and comes
// back in the same four bytes, unless its exponent byte is 0, 1 or 2, which
// reads as +0.0 and so writes four zero bytes. The two may not overlap.
inline void copyMbfSingles(const std::uint8_t* __restrict from, std::uint8_t* __restrict to, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t word;
    std::memcpy(&word, from + 4 * i, 4);
    std::uint32_t exponent = std::endian::native == std::endian::little ? word >> 24 : word & 0xFFu;
    word = exponent <= 2 ? 0 : word;
    std::memcpy(to + 4 * i, &word, 4);
  }
}
template <std::size_t Count>
void copyMbfSingles(const std::uint8_t* __restrict from, std::uint8_t* __restrict to) {
  copyMbfSingles(from, to, Count);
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
