// What the raw bytes of an MBF single say beyond its value: exponent bytes of
// 254 and 255 stand for magnitudes of 2^125 and more, and exponent bytes of
// 0, 1 and 2 read as 0.0 whatever the other bytes hold.
#pragma once

#include <cstdint>

namespace kestrel::tools {

enum class MbfOddity : std::uint8_t { kNone, kHugeExponent, kReadsAsZero };

inline MbfOddity mbfOddity(const std::uint8_t* field) {
  std::uint8_t exponent = field[3];
  if (exponent >= 254) return MbfOddity::kHugeExponent;
  if (exponent <= 2 && (field[0] | field[1] | field[2] | field[3]) != 0) return MbfOddity::kReadsAsZero;
  return MbfOddity::kNone;
}

// Whether any of `count` consecutive singles is odd: one branch-free pass,
// so that the usual clean run costs a scan at memory speed. Exponent bytes
// 3 to 253 are the usual case; of the others, only four zero bytes (0.0 as
// written) are not odd.
inline bool anyMbfOddity(const std::uint8_t* fields, std::size_t count) {
  unsigned odd = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* field = fields + 4 * i;
    unsigned exponent = field[3];
    unsigned unusual = unsigned(exponent - 3u >= 251u);
    unsigned zero = unsigned((field[0] | field[1] | field[2] | exponent) == 0);
    odd |= unusual & ~zero;
  }
  return (odd & 1u) != 0;
}

}  // namespace kestrel::tools
