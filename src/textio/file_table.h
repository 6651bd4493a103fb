// The file numbers 1 to 7 of a run. Each number is closed, or holds one open
// file: a random-access file of fixed records or a sequential text file.
#pragma once

#include <memory>

namespace kestrel {

inline constexpr int kFileNumbers = 7;

class OpenFile {
 public:
  virtual ~OpenFile() = default;  // releases without raising; close() reports failures
  // Writes out what is still held in memory; raises the error of a failed write.
  virtual void close() = 0;
};

// Raises File already open (55) when the number is in use, Bad file name or
// number (52) when it is not 1 to 7.
void checkFileNumberFree(int number);
void installFile(int number, std::unique_ptr<OpenFile> file);
bool isFileOpen(int number);
// The open file of a number; Bad file name or number (52) when it is closed.
OpenFile& openFile(int number);
// Closing a closed number does nothing.
void closeFile(int number);
// Closes every open file, first failure raised after all have been tried.
void closeAllFiles();

template <class Kind>
Kind& openFileAs(int number);

}  // namespace kestrel

#include "textio/run_error.h"

template <class Kind>
Kind& kestrel::openFileAs(int number) {
  auto* file = dynamic_cast<Kind*>(&openFile(number));
  if (file == nullptr) raiseError(kBadFileNameOrNumber);
  return *file;
}
