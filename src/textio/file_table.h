// The file numbers 1 to 7 of a run. Each number is closed, or holds one open
// file: a random-access file of fixed records or a sequential text file.
#pragma once

#include <memory>

namespace kestrel {

inline constexpr int kFileNumbers = 7;

class OpenFile {
 public:
  enum class Kind { kRandomAccess, kText };
  explicit OpenFile(Kind kind) : kind_(kind) {}
  virtual ~OpenFile() = default;  // releases without raising; close() reports failures
  Kind kind() const { return kind_; }
  // Writes out what is still held in memory; raises the error of a failed write.
  virtual void close() = 0;

 private:
  Kind kind_;
};

// Raises File already open (55) when the number is in use, Bad file name or
// number (52) when it is not 1 to 7.
void checkFileNumberFree(int number);
void installFile(int number, std::unique_ptr<OpenFile> file);
bool isFileOpen(int number);
// The open file of a number; Bad file name or number (52) when it is closed.
OpenFile& openFile(int number);
// The table itself, for the inline lookup below; index 0 is never used.
extern std::unique_ptr<OpenFile> openFiles[kFileNumbers + 1];
// Closing a closed number does nothing.
void closeFile(int number);
// Closes every open file, first failure raised after all have been tried.
void closeAllFiles();

// The open file of a number as the kind of file it must be (File::kKind);
// Bad file name or number when it is closed or of the other kind. A tag, not
// a dynamic_cast, since every record read and write passes here.
template <class File>
File& openFileAs(int number);

}  // namespace kestrel

#include "textio/run_error.h"

template <class File>
File& kestrel::openFileAs(int number) {
  if (number >= 1 && number <= kFileNumbers) {
    OpenFile* file = openFiles[number].get();
    if (file != nullptr && file->kind() == File::kKind) return static_cast<File&>(*file);
  }
  openFile(number);  // raises for a closed or wrong number
  raiseError(kBadFileNameOrNumber);  // open, but of the other kind
}

namespace kestrel {

// openFileAs, or nullptr where it would raise.
template <class File>
File* findFileAs(int number) {
  if (number < 1 || number > kFileNumbers) return nullptr;
  OpenFile* file = openFiles[number].get();
  return file != nullptr && file->kind() == File::kKind ? static_cast<File*>(file) : nullptr;
}

}  // namespace kestrel
