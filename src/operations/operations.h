// The data base operations of the main menu. Each runs to completion on the
// numbered files of the menu run and returns to the menu.
#pragma once

#include "textio/files/file_table.h"

namespace kestrel {

void selectByCode(FileTable& files);      // 1
void trimOnBorder(FileTable& files);      // 3
void rotateDataBase(FileTable& files);    // 4
void fragmentLineWork(FileTable& files);  // 6

}  // namespace kestrel
