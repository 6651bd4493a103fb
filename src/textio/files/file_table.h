// The file numbers 1 to 7 of a menu run. Each number is closed, or holds one
// open file: a random-access file of fixed records or a sequential text file.
// The table owns its files; the operations are handed the files they work on.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include <string>

#include "textio/errors/run_error.h"
#include "textio/files/block_file.h"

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
  // The file on disk: (device, inode), or none when that cannot be told.
  virtual std::optional<std::pair<std::uint64_t, std::uint64_t>> identity() const = 0;

 private:
  Kind kind_;
};

class FileTable {
 public:
  // The files of the table stop where `stop` asks them to (see BlockFile, TextFile).
  explicit FileTable(StopToken stop = {}) : blockFiles_(stop) {}
  const StopToken& stop() const { return blockFiles_.stop(); }

  // Raises File already open (55) when the number is in use, Bad file name or
  // number (52) when it is not 1 to 7.
  void checkFree(int number) const;
  void install(int number, std::unique_ptr<OpenFile> file);
  bool isOpen(int number) const { return number >= 1 && number <= kFileNumbers && files_[number] != nullptr; }
  // The open file of a number as the kind of file it must be (File::kKind);
  // Bad file name or number when it is closed or of the other kind.
  template <class File>
  File& as(int number);
  // Closing a closed number does nothing.
  void close(int number);
  // Closes every open file, first failure raised after all have been tried.
  void closeAll();
  // Whether `path` names a file on disk that one of the numbers holds open.
  bool holdsFile(const std::string& path) const;

  // Opens of one file on disk through two numbers share its blocks, so each
  // sees the other's writes at once.
  SharedBlockFiles& blockFiles() { return blockFiles_; }

 private:
  static void checkNumber(int number);

  SharedBlockFiles blockFiles_;
  std::unique_ptr<OpenFile> files_[kFileNumbers + 1];  // index 0 is never used
};

template <class File>
File& FileTable::as(int number) {
  checkNumber(number);
  OpenFile* file = files_[number].get();
  if (file == nullptr || file->kind() != File::kKind) raiseError(kBadFileNameOrNumber);
  return static_cast<File&>(*file);
}

}  // namespace kestrel
