// The plain number fields of a stretch of an interchange file, read ahead in
// bulk on any thread: the fields that scanPlainField finds one after the
// other, each with its value as plainFieldValue gives it, already in the
// bytes an import writes for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrel {

// The fields found, 0 to count - 1. Used again and again by one reader, so
// its buffers only grow; each run starts on a cache line of its own, so that
// readers filling neighbouring runs do not share one.
struct alignas(64) PlainFieldRun {
  static constexpr std::int32_t kNotWhole = INT32_MIN;
  std::size_t count = 0;
  std::vector<std::uint8_t> singles;  // 4 bytes a field: its single as encodeMbfSingle writes it
  std::vector<std::int32_t> wholes;   // its 16-bit value, or kNotWhole where it has none
  std::uint64_t stop = 0;             // where the fields stop

  const std::uint8_t* singlesOf(std::size_t field) const { return singles.data() + 4 * field; }
};

// The fields of text[begin, end) from `begin` on, while scanPlainField finds
// one within those bytes and plainFieldValue gives it a single; `stop` is
// `end` when they fill the stretch, else where the first other field begins.
void scanPlainFields(std::string_view text, std::uint64_t begin, std::uint64_t end, PlainFieldRun& run);

// Where field `field` of those found in text[begin, end) begins; `field` at
// most their count.
std::uint64_t plainFieldStart(std::string_view text, std::uint64_t begin, std::uint64_t end, std::size_t field);

}  // namespace kestrel
