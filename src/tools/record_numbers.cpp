/*
 * Rounds single record numbers and position counts, giving none where the result leaves its range.
 */
#include "tools/record_numbers.h"

#include <cmath>

namespace kestrel::tools {

std::optional<std::uint32_t> roundedRecordNumberIfValid(float recordNumber) {
  double rounded = std::nearbyint(double(recordNumber));
  // Negated so that a NaN, which fails both comparisons, gives none too.
  if (!(rounded >= 1.0 && rounded <= 2147483647.0)) return std::nullopt;
  return static_cast<std::uint32_t>(rounded);
}

std::optional<std::int16_t> roundedPositionCountIfHeld(const EntryRecord& entry) {
  double rounded = std::nearbyint(double((entry.lastRecord - entry.firstRecord) + 1.0f));
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) return std::nullopt;
  return positionCount(entry);
}

}  // namespace kestrel::tools
