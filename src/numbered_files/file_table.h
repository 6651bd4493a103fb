// The file numbers 1 to 7 of a menu run. Each number is closed, or holds one
// open file: a random-access file of fixed records or a sequential text file.
// The table owns its files, each through an adapter that gives it the one
// face the table needs (close, and the file on disk it is); the operations
// are handed the files themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "errors/run_error.h"
#include "files/block_file.h"

namespace kestrel {

inline constexpr int kFileNumbers = 7;

// What the table needs of a file it holds.
class OpenFile {
 public:
  virtual ~OpenFile() = default;  // releases without raising; close() reports failures
  // Writes out what is still held in memory; raises the error of a failed write.
  virtual void close() = 0;
  // The file on disk: (device, inode), or none when that cannot be told.
  virtual std::optional<std::pair<std::uint64_t, std::uint64_t>> identity() const = 0;
};

// A file of any kind that has close() and identity(), held by a number.
template <class File>
class NumberedFile final : public OpenFile {
 public:
  explicit NumberedFile(std::unique_ptr<File> file) : file_(std::move(file)) {}
  File& file() { return *file_; }
  void close() override { file_->close(); }
  std::optional<std::pair<std::uint64_t, std::uint64_t>> identity() const override {
    return file_->identity();
  }

 private:
  std::unique_ptr<File> file_;
};

class FileTable {
 public:
  // The files of the table stop where `stop` asks them to (see BlockFile, TextFile).
  explicit FileTable(StopToken stop = {}) : blockFiles_(stop) {}
  const StopToken& stop() const { return blockFiles_.stop(); }

  // Raises File already open (55) when the number is in use, Bad file name or
  // number (52) when it is not 1 to 7.
  void checkFree(int number) const;
  // Takes `file` as the number's, which must be free.
  template <class File>
  File& install(int number, std::unique_ptr<File> file);
  bool isOpen(int number) const { return number >= 1 && number <= kFileNumbers && files_[number] != nullptr; }
  // The open file of a number as the kind of file it must be; Bad file name
  // or number when it is closed or of another kind.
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
File& FileTable::install(int number, std::unique_ptr<File> file) {
  checkFree(number);
  auto held = std::make_unique<NumberedFile<File>>(std::move(file));
  File& opened = held->file();
  files_[number] = std::move(held);
  return opened;
}

template <class File>
File& FileTable::as(int number) {
  checkNumber(number);
  auto* held = dynamic_cast<NumberedFile<File>*>(files_[number].get());
  if (held == nullptr) raiseError(kBadFileNameOrNumber);
  return held->file();
}

}  // namespace kestrel
