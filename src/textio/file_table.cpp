/*
 * Owns the open files in an array indexed by file number, where a null slot means closed. Every
 * change of a slot checks the number first.
 */
#include "textio/file_table.h"

#include <array>
#include <exception>

#include "textio/run_error.h"

namespace kestrel {

std::unique_ptr<OpenFile> openFiles[kFileNumbers + 1];

namespace {

auto& table = openFiles;

void checkNumber(int number) {
  if (number < 1 || number > kFileNumbers) raiseError(kBadFileNameOrNumber);
}

}  // namespace

void checkFileNumberFree(int number) {
  checkNumber(number);
  if (table[number]) raiseError(kFileAlreadyOpen);
}

void installFile(int number, std::unique_ptr<OpenFile> file) {
  // If this raises, the file still belongs to the parameter and is destroyed without close().
  checkFileNumberFree(number);
  table[number] = std::move(file);
}

bool isFileOpen(int number) { return number >= 1 && number <= kFileNumbers && table[number] != nullptr; }

OpenFile& openFile(int number) {
  checkNumber(number);
  if (!table[number]) raiseError(kBadFileNameOrNumber);
  return *table[number];
}

void closeFile(int number) {
  checkNumber(number);
  // The slot is emptied before close() runs, so the number is free again even when close() raises.
  std::unique_ptr<OpenFile> file = std::move(table[number]);
  if (file) file->close();
}

void closeAllFiles() {
  std::exception_ptr first;
  for (int number = 1; number <= kFileNumbers; ++number) {
    try {
      closeFile(number);
    } catch (const RunError&) {
      // Later failures are dropped in favour of the first.
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace kestrel
