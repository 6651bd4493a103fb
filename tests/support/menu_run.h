// What an operation of the menu runs with in a test: a temporary directory
// as the current directory, a virtual console installed as the run's
// console, and the numbered files of the run. Whatever an operation leaves
// open is released with the table, before the directory goes.
#pragma once

#include "numbered_files/file_table.h"
#include "support/temp_dir.h"
#include "support/virtual_console.h"

namespace kestrel::test {

struct MenuRun {
  TempDir dir;
  ScopedVirtualConsole console;
  FileTable files;
};

}  // namespace kestrel::test
