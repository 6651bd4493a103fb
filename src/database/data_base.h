// The records of a map data base as the program holds them: every number a
// single, exactly as the files store it.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrel {

struct IndexHeader {
  float entryCount = 0;
  float secondValue = 0;
  float lastUsedRecord = 0;
};

struct EntryRecord {
  float firstRecord = 0;
  float lastRecord = 0;
  float code = 0;
  float valueA = 0;
  float valueB = 0;
  friend bool operator==(const EntryRecord&, const EntryRecord&) = default;
};

struct Position {
  float x = 0;
  float y = 0;
  // Positions match only when x and y are equal singles (+0 equals -0).
  friend bool operator==(const Position&, const Position&) = default;
};

// The bits of x and y side by side, as a hash key of positions that match as
// == says: adding 0.0f turns -0 into +0. Singles read from the files are never
// NaN, so equal keys mean equal positions.
inline std::uint64_t exactPositionKey(Position p) {
  return (std::uint64_t(std::bit_cast<std::uint32_t>(p.x + 0.0f)) << 32) | std::bit_cast<std::uint32_t>(p.y + 0.0f);
}

// Eight characters, trailing blanks and zero bytes included.
using DataBaseTitle = std::string;
// Corners 1 to 4 at indices 0 to 3.
using CornerPositions = std::array<Position, 4>;

// What readHeader gives: the header with the title and the corners.
struct DataBaseHead {
  IndexHeader header;
  DataBaseTitle title;
  CornerPositions corners;
};

// lastRecord - firstRecord + 1 rounded to the nearest integer, a half to the
// even one. A count outside the 16-bit range cannot be held by a 16-bit
// integer and ends the run with Overflow, as any such assignment does.
std::int16_t positionCount(const EntryRecord& entry);
// positionCount(entry) where the count is not a whole number, or none where
// it would end the run with Overflow.
std::optional<std::int16_t> roundedPositionCountIfHeld(float count);
// positionCount(entry), or none where it would end the run with Overflow. A
// whole count within 16 bits, the common case, is taken here, in the loops
// over every entry that call it.
inline std::optional<std::int16_t> positionCountIfHeld(const EntryRecord& entry) {
  float count = (entry.lastRecord - entry.firstRecord) + 1.0f;
  if (count >= -32768.0f && count <= 32767.0f && float(std::int16_t(count)) == count) return std::int16_t(count);
  return roundedPositionCountIfHeld(count);
}

// Record numbers are singles, which hold every whole number up to 2^24 and
// not all beyond: there neighbouring record numbers round to the same one.
inline constexpr double kLastExactRecord = 16777216.0;

// Whether an entry of `count` positions (0 or more) appended to a data base
// of `entryCount` entries, whose positions end at `lastUsedRecord`, writes
// only record numbers that a single holds exactly, reached by sums of singles
// that are exact too: its index record entryCount + 2, and its coordinate
// records firstRecord + j - 1 for j = 1 to count, from firstRecord =
// lastUsedRecord + 1, where firstRecord + count is reckoned first. So its
// last record is at most 2^24 - 1.
inline bool appendedEntryFits(float entryCount, float lastUsedRecord, double count) {
  return double(entryCount) + 2.0 <= kLastExactRecord && double(lastUsedRecord) + 1.0 + count <= kLastExactRecord;
}
// Ends the run with Overflow where the entry does not fit, before any of it
// is written.
void checkAppendedEntryFits(float entryCount, float lastUsedRecord, double count);

// The next value of a loop counter held as a single, or false once the
// counter can no longer grow (16,777,216), so that no loop over entries runs
// forever whatever count a damaged header claims.
inline bool advanceCounter(float& counter) {
  float next = counter + 1.0f;
  if (next == counter) return false;
  counter = next;
  return true;
}

// Calls visit(k) for k = 1, 2, ... while k is not above bound; a bound below 1
// gives no pass.
template <class Visit>
void forEachUpTo(float bound, Visit visit) {
  for (float k = 1; k <= bound;) {
    visit(k);
    if (!advanceCounter(k)) break;
  }
}

// How many entries forEachUpTo(bound, ...) visits: the whole part of
// `bound`, at most 2^24.
inline std::uint32_t entriesUpTo(float bound) {
  if (!(bound >= 1)) return 0;
  return static_cast<std::uint32_t>(std::min(std::floor(double(bound)), kLastExactRecord));
}

}  // namespace kestrel
