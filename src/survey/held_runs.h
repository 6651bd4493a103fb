// Reading many consecutive records of a file in place, a block at a time,
// through the random file's held blocks.
#pragma once

#include <algorithm>
#include <cstdint>

#include "database/held_records.h"
#include "files/random_file.h"

namespace kestrel::survey {

// Calls visit(records, n, count) for runs of records first to last of `file`
// (1 <= first, last <= kLastRecordNumber and within the file): `records`
// holds records n to n + count - 1 one after the other.
template <class Visit>
void forEachHeldRun(RandomFile& file, std::uint32_t first, std::uint32_t last, Visit visit) {
  RecordsToRead held(file);
  for (std::uint32_t n = first; n <= last && n != 0;) {
    const std::uint8_t* records = held.at(n);
    if (!records) {
      // Its block is not held: the record routine loads it, and the records
      // after it are then read in place.
      held.forget();
      file.get(float(n));
      visit(static_cast<const std::uint8_t*>(file.buffer().data()), n, std::uint32_t{1});
      ++n;
      continue;
    }
    std::uint32_t count = std::min(held.heldAfter(n), last - n + 1);
    visit(records, n, count);
    n += count;
  }
}

}  // namespace kestrel::survey
