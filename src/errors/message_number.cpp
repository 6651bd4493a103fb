#include "errors/message_number.h"

#include <charconv>
#include <cmath>

namespace kestrel {

std::string messageNumber(double value) {
  char text[64];
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    // Exact as a 64-bit integer; to_chars spares a trim's warnings of
    // hundreds of thousands of entries the formatting of printf. (-0 is 0.)
    return std::string(text, std::to_chars(text, text + sizeof text, static_cast<long long>(value)).ptr);
  }
  auto single = static_cast<float>(value);
  std::to_chars_result written = double(single) == value ? std::to_chars(text, text + sizeof text, single)
                                                         : std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

}  // namespace kestrel
