#include "errors/message_number.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kestrel {

std::string messageNumber(double value) {
  char text[64];
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", value == 0 ? 0.0 : value);
    return text;
  }
  auto single = static_cast<float>(value);
  std::to_chars_result written = double(single) == value ? std::to_chars(text, text + sizeof text, single)
                                                         : std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

}  // namespace kestrel
