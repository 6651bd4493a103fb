/*
 * Keeps one slot for each file number and checks the number before using it as an index. An empty
 * slot means a closed number.
 */
#include "numbered_files/file_table.h"

#include <sys/stat.h>

#include <exception>

namespace kestrel {

void FileTable::checkNumber(int number) {
  if (number < 1 || number > kFileNumbers) raiseError(kBadFileNameOrNumber);
}

void FileTable::checkFree(int number) const {
  checkNumber(number);
  if (files_[number]) raiseError(kFileAlreadyOpen);
}

void FileTable::close(int number) {
  checkNumber(number);
  // The slot is emptied before the file is closed, so the number is free again even when close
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
      // A failed close does not keep the later numbers open; if 2 and 5 both fail, the error of 2
      // is raised at the end.
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

bool FileTable::holdsFile(const std::string& path) const {
  struct stat info {};
  // A path with a NUL inside would be cut short by c_str and could match another file.
  if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0) return false;
  // Device and inode are compared, not names, so another spelling of the path or a link still
  // matches.
  std::pair<std::uint64_t, std::uint64_t> onDisk{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
  for (int number = 1; number <= kFileNumbers; ++number) {
    if (files_[number] && files_[number]->identity() == onDisk) return true;
  }
  return false;
}

}  // namespace kestrel
