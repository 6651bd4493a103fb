// How the data base targets read their input: as the bytes of IN.NDX, IN.LSF
// and IN.NOD. Two bytes (little-endian) give the length of the index part,
// which follows them; two more give the length of the coordinate part, which
// follows those (each length taken modulo what is left); the rest is the node
// file. The targets share it, so that one corpus seeds them all. What the
// runs meet besides the bytes comes from a hash of the whole input (see
// runConditionsOf), so that every input keeps one meaning.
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

// What a run meets besides its input files: one input in four leaves the
// node file out (there is no IN.NOD at all, which must stay so), and one in
// four runs with a limit on the size of the files it writes somewhere within
// the few kilobytes its outputs take, so that a write fails part way.
struct RunConditions {
  bool nodeFileLeftOut = false;
  std::uint64_t sizeLimit = 0;  // bytes; 0 for none
};

inline RunConditions runConditionsOf(std::span<const std::uint8_t> input) {
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (std::uint8_t byte : input) hash = (hash ^ byte) * 1099511628211u;
  RunConditions conditions;
  conditions.nodeFileLeftOut = (hash & 3) == 0;
  if (((hash >> 2) & 3) == 0) conditions.sizeLimit = 1 + (hash >> 4) % (4 * input.size() + 2048);
  return conditions;
}

}  // namespace kestrel::fuzz
