// A random-access file of fixed-length records numbered from 1, with the one
// record buffer that every read fills and every write stores.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "files/block_file.h"

namespace kestrel {

class RandomFile {
 public:
  RandomFile(std::shared_ptr<BlockFile> file, std::size_t recordLength)
      : file_(std::move(file)), recordLength_(recordLength), buffer_(recordLength, 0) {}

  std::span<std::uint8_t> buffer() { return buffer_; }
  std::size_t recordLength() const { return recordLength_; }

  // Fills the buffer from record n; bytes beyond the end of the file read as zeros.
  void get(float recordNumber) { file_->read(offsetOf(recordNumber), buffer_); }
  // Stores the whole buffer as record n.
  void put(float recordNumber) { file_->write(offsetOf(recordNumber), buffer_); }

  // For records moved in place in held blocks (see HeldRecords): the bytes
  // from record n (a whole number from 1 up) to the end of the block holding
  // it, or none when that block is not held, as BlockFile::heldToRead and
  // heldToWrite give them. Records written there take effect with wroteHeld.
  // The record buffer is left alone.
  std::span<const std::uint8_t> heldToRead(std::uint32_t n) { return file_->heldToRead(offsetOfRecord(n)); }
  std::span<std::uint8_t> heldToWrite(std::uint32_t n) { return file_->heldToWrite(offsetOfRecord(n)); }
  void wroteHeld(std::uint32_t n, std::uint32_t records) {
    file_->wroteHeld(offsetOfRecord(n), records * recordLength_);
  }
  // The file itself, for loops that move long runs of records at once with
  // the effects that get() and put() of each would have on its blocks.
  BlockFile& blocks() { return *file_; }
  const BlockFile& blocks() const { return *file_; }
  static std::uint64_t offsetOfRecord(std::uint32_t n, std::size_t recordLength) {
    return std::uint64_t(n - 1) * recordLength;
  }

  // Whether both are opens of one file on disk, so that each sees the other's writes.
  bool sharesFileWith(const RandomFile& other) const { return file_ == other.file_; }

  // Records the file holds, a last partial record included.
  std::uint64_t recordsHeld() const { return (file_->size() + recordLength_ - 1) / recordLength_; }
  // Whole records the file holds: a last record cut short does not count.
  std::uint64_t wholeRecords() const { return file_->size() / recordLength_; }

  // Writes out what is still held; raises the error of a failed write.
  void close();
  // The file on disk: (device, inode); none once closed.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> identity() const {
    if (!file_) return std::nullopt;
    return file_->identity();
  }

 private:
  std::uint64_t offsetOf(float recordNumber) const;
  // roundedRecordNumber(), a Bad record number naming this file and the number.
  std::uint32_t roundedRecordNumberIn(float recordNumber) const;
  std::uint64_t offsetOfRecord(std::uint32_t n) const { return std::uint64_t(n - 1) * recordLength_; }

  std::shared_ptr<BlockFile> file_;
  std::size_t recordLength_;
  std::vector<std::uint8_t> buffer_;  // recordLength_ bytes
};

// The record number a single stands for: rounded to the nearest integer, a
// half to the even one. Below 1, beyond the 32-bit record numbers of the
// files, or not a finite number: Bad record number.
std::uint32_t roundedRecordNumber(float recordNumber);
// Whole numbers from 1 up to 2^24 - 1, the common case, stand for themselves.
inline bool isWholeRecordNumber(float recordNumber) {
  return recordNumber >= 1.0f && recordNumber < 16777216.0f &&
         float(static_cast<std::uint32_t>(recordNumber)) == recordNumber;
}
// The record number a single stands for, or none where it is a Bad record number.
std::optional<std::uint32_t> roundedRecordNumberIfValid(float recordNumber);
inline std::optional<std::uint32_t> recordNumberIfValid(float recordNumber) {
  if (isWholeRecordNumber(recordNumber)) return static_cast<std::uint32_t>(recordNumber);
  return roundedRecordNumberIfValid(recordNumber);
}
inline std::uint32_t recordNumberOf(float recordNumber) {
  if (isWholeRecordNumber(recordNumber)) return static_cast<std::uint32_t>(recordNumber);
  return roundedRecordNumber(recordNumber);
}

// The records of one held block of a file, for loops that read (Byte const)
// or write many records in place instead of through the record buffer: the
// records that get() or put() would copy from or to a block without loading
// anything. Records written in place take effect with RandomFile::wroteHeld.
// After a get() or put() of the file, which may load a block in place of the
// one seen here, forget().
template <class Byte>
class HeldRecords {
 public:
  explicit HeldRecords(RandomFile& file) : file_(file), length_(file.recordLength()) {}

  // Record n (a whole number from 1 up) in place, or nullptr where get(n),
  // or put(n) for writing, would take its general path.
  Byte* at(std::uint32_t n) {
    if (n - first_ >= count_ && !open(n)) return nullptr;
    return base_ + std::size_t(n - first_) * length_;
  }
  // Right after at(n) gave a record: how many records from n on lie in place from there on.
  std::uint32_t heldAfter(std::uint32_t n) const { return first_ + count_ - n; }
  void forget() { count_ = 0; }

 private:
  bool open(std::uint32_t n) {
    std::span<Byte> bytes;
    if constexpr (std::is_const_v<Byte>) {
      bytes = file_.heldToRead(n);
    } else {
      bytes = file_.heldToWrite(n);
    }
    first_ = n;
    count_ = static_cast<std::uint32_t>(bytes.size() / length_);
    base_ = bytes.data();
    return count_ > 0;
  }

  RandomFile& file_;
  std::size_t length_;
  Byte* base_ = nullptr;
  std::uint32_t first_ = 0;  // records first_ to first_ + count_ - 1 lie from base_ on
  std::uint32_t count_ = 0;
};
using RecordsToRead = HeldRecords<const std::uint8_t>;
using RecordsToWrite = HeldRecords<std::uint8_t>;

inline std::uint64_t RandomFile::offsetOf(float recordNumber) const {
  if (isWholeRecordNumber(recordNumber)) return offsetOfRecord(static_cast<std::uint32_t>(recordNumber));
  return offsetOfRecord(roundedRecordNumberIn(recordNumber));
}

}  // namespace kestrel
