// A random-access file of fixed-length records numbered from 1, with the one
// record buffer that every read fills and every write stores.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "database/block_file.h"
#include "textio/file_table.h"

namespace kestrel {

class RandomFile : public OpenFile {
 public:
  static constexpr Kind kKind = Kind::kRandomAccess;
  RandomFile(std::shared_ptr<BlockFile> file, std::size_t recordLength)
      : OpenFile(kKind), file_(std::move(file)), buffer_(recordLength, 0) {}

  std::span<std::uint8_t> buffer() { return buffer_; }
  std::size_t recordLength() const { return buffer_.size(); }

  // Fills the buffer from record n; bytes beyond the end of the file read as zeros.
  void get(float recordNumber) { file_->read(offsetOf(recordNumber), buffer_); }
  // Stores the whole buffer as record n.
  void put(float recordNumber) { file_->write(offsetOf(recordNumber), buffer_); }

  // Records the file holds, a last partial record included.
  std::uint64_t recordsHeld() const { return (file_->size() + buffer_.size() - 1) / buffer_.size(); }

  void close() override;

 private:
  std::uint64_t offsetOf(float recordNumber) const;

  std::shared_ptr<BlockFile> file_;
  std::vector<std::uint8_t> buffer_;
};

// The record number a single stands for: rounded to the nearest integer, a
// half to the even one. Below 1, beyond the 32-bit record numbers of the
// files, or not a finite number: Bad record number.
std::uint32_t roundedRecordNumber(float recordNumber);
inline std::uint32_t recordNumberOf(float recordNumber) {
  // Whole numbers from 1 up, the common case, need no rounding.
  if (recordNumber >= 1.0f && recordNumber < 16777216.0f) {
    auto whole = static_cast<std::uint32_t>(recordNumber);
    if (float(whole) == recordNumber) return whole;
  }
  return roundedRecordNumber(recordNumber);
}

inline std::uint64_t RandomFile::offsetOf(float recordNumber) const {
  return std::uint64_t(recordNumberOf(recordNumber) - 1) * buffer_.size();
}

// Opens `name` for random access as file `number` (read-write, created when
// missing, never emptied).
void openRandomFile(int number, const std::string& name, std::size_t recordLength);
RandomFile& randomFile(int number);

}  // namespace kestrel
