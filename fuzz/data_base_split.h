// How the data base targets read their input: as the bytes of IN.NDX, IN.LSF
// and IN.NOD. Two bytes (little-endian) give the length of the index part,
// which follows them; two more give the length of the coordinate part, which
// follows those (each length taken modulo what is left); the rest is the node
// file. The targets share it, so that one corpus seeds them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kestrel::fuzz {

struct DataBaseParts {
  std::vector<std::uint8_t> index;
  std::vector<std::uint8_t> coordinates;
  std::vector<std::uint8_t> nodes;
};

inline DataBaseParts splitDataBase(std::span<const std::uint8_t> input) {
  auto take = [&input](std::size_t count) {
    std::vector<std::uint8_t> part(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(count));
    input = input.subspan(count);
    return part;
  };
  auto length = [&input] {
    if (input.size() < 2) return std::size_t{0};
    std::size_t bytes = input[0] | std::size_t{input[1]} << 8;
    input = input.subspan(2);
    return bytes % (input.size() + 1);
  };
  DataBaseParts parts;
  parts.index = take(length());
  parts.coordinates = take(length());
  parts.nodes = take(input.size());
  return parts;
}

}  // namespace kestrel::fuzz
