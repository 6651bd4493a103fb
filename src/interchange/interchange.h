// The text interchange operations of the main menu. Each runs to completion
// on the numbered files of the menu run and returns to the menu.
#pragma once

#include "textio/files/file_table.h"

namespace kestrel {

void exportAscii(FileTable& files);     // 2
void importAscii(FileTable& files);     // 5
void formatTextFile(FileTable& files);  // 7

// importAscii with every entry read by the field reader, as it reads a file
// that cannot be mapped: what the reading in runs must match.
void importAsciiFieldByFieldForTest(FileTable& files);

}  // namespace kestrel
