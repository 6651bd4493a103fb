/*
 * Formats whole values below 1e15 through printf and hands the rest, narrowed to single, to
 * to_chars.
 */
#include "tools/plain_number.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kestrel::tools {

std::string plainNumber(double value) {
  char text[64];
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    // Minus zero prints as 0.
    std::snprintf(text, sizeof text, "%.0f", value == 0 ? 0.0 : value);
    return text;
  }
  auto [end, error] = std::to_chars(text, text + sizeof text, float(value));
  return std::string(text, end);
}

}  // namespace kestrel::tools
