/*
 * Writes entries whose record ranges touch: the running record number places the positions, bounds
 * each entry and gives the header its last record.
 */
#include "support/held_output.h"

#include <random>

#include "database/record_routines.h"

namespace kestrel::test {

void writeHeldEntries(const DataBaseFiles& files, int entries, int otherEvery, float otherCode) {
  // The fixed seed gives the same entries on each run.
  std::mt19937 random(9);
  float record = 6;
  for (int k = 1; k <= entries; ++k) {
    int count = 1 + int(random() % 6);
    for (int j = 0; j < count; ++j) {
      writePosition(files, record + float(j), {float(random() % 60), float(random() % 50) * 0.25f});
    }
    float code = k % otherEvery == 0 ? otherCode : float(1 + random() % 99);
    writeEntry(files, float(k), {record, record + float(count - 1), code, 0, 0});
    record += float(count);
  }
  // The running number is one past the last position.
  writeHeader(files, float(entries), 5, record - 1.0f, HeaderPart::kIndexRecordOnly, "", {});
}

}  // namespace kestrel::test
