// An output data base as an operation leaves it before its node file is
// made: entries written record by record through the record routines, its
// last blocks still held.
#pragma once

#include "database/data_base_files.h"

namespace kestrel::test {

// `entries` entries of 1 to 6 random positions on a small grid, one after the
// other from record 6 on, each `otherEvery`-th of code `otherCode` and the
// rest of line-work codes 1 to 99, then the index header.
void writeHeldEntries(const DataBaseFiles& files, int entries, int otherEvery, float otherCode);

}  // namespace kestrel::test
