// The operations of the main menu, choices 1 to 7. Each asks for what it
// works on, runs the operation on the numbered files of the menu run and
// returns to the menu; what it tells shows on the console, and it stops
// where the file table's stop token asks it to.
#pragma once

#include "numbered_files/file_table.h"

namespace kestrel {

void selectByCode(FileTable& files);      // 1
void exportAscii(FileTable& files);       // 2
void trimOnBorder(FileTable& files);      // 3
void rotateDataBase(FileTable& files);    // 4
void importAscii(FileTable& files);       // 5
void fragmentLineWork(FileTable& files);  // 6
void formatTextFile(FileTable& files);    // 7

// importAscii with every entry read by the field reader, as it reads a file
// that cannot be mapped: what the reading in runs must match.
void importAsciiFieldByFieldForTest(FileTable& files);

}  // namespace kestrel
