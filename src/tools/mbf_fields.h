// What the raw bytes of an MBF single say beyond its value: exponent bytes of
// 254 and 255 stand for magnitudes of 2^125 and more, exponent bytes of 193
// to 253 for magnitudes whose squares overflow a single, and exponent bytes
// of 0, 1 and 2 read as 0.0 whatever the other bytes hold.
#pragma once

#include <cstdint>

#include "database/coding.h"

namespace kestrel::tools {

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

}  // namespace kestrel::tools
