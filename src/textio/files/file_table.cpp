/*
 * Guards the table's slots: numbers are checked before they index the array, and a file leaves its
 * slot before it is closed.
 */
#include "textio/files/file_table.h"

#include <exception>

namespace kestrel {

void FileTable::checkNumber(int number) {
  if (number < 1 || number > kFileNumbers) raiseError(kBadFileNameOrNumber);
}

void FileTable::checkFree(int number) const {
  checkNumber(number);
  if (files_[number]) raiseError(kFileAlreadyOpen);
}

void FileTable::install(int number, std::unique_ptr<OpenFile> file) {
  checkFree(number);
  files_[number] = std::move(file);
}

void FileTable::close(int number) {
  checkNumber(number);
  // Emptied first, so the number is free again and the file destroyed even when its close()
  // raises.
  std::unique_ptr<OpenFile> file = std::move(files_[number]);
  if (file) file->close();
}

void FileTable::closeAll() {
  std::exception_ptr first;
  for (int number = 1; number <= kFileNumbers; ++number) {
    try {
      close(number);
    } catch (const RunError&) {
      // Later failures are dropped, but their files are still released.
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace kestrel
