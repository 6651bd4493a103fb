// A file on disk read and written through a small cache of blocks, so that
// record-at-a-time work costs a system call per block, not per record. Opens
// of one file on disk made through one SharedBlockFiles share one BlockFile,
// so each sees the others' writes at once.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <memory>
#include <span>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kestrel {

enum class FileAccess {
  // Read-write, a missing file created and an existing one never emptied; a
  // file that may only be read is opened for reading and refuses writes with
  // Permission denied.
  kReadWrite,
  // For reading alone: a missing file is not created, every write is refused.
  kReadOnly,
};

class BlockFile {
 public:
  // Refusals raise the numbers of openErrorNumber(); a name that is not a
  // regular file is Path/File access error.
  static std::shared_ptr<BlockFile> open(const std::string& path, FileAccess access = FileAccess::kReadWrite);

  ~BlockFile();  // writes what it still holds; failures are lost here, so close() first
  BlockFile(const BlockFile&) = delete;
  BlockFile& operator=(const BlockFile&) = delete;

  // Bytes beyond the end of the file read as zeros. A record within a block
  // already held is copied inline; everything else takes the general path.
  void read(std::uint64_t offset, std::span<std::uint8_t> out) {
    Block& block = slotFor(offset / kBlockSize);
    std::size_t within = static_cast<std::size_t>(offset % kBlockSize);
    if (block.index == offset / kBlockSize && within + out.size() <= kBlockSize && offset + out.size() <= size_) {
      copyRecord(out.data(), block.data.data() + within, out.size());
      return;
    }
    readAcrossBlocks(offset, out);
  }
  void write(std::uint64_t offset, std::span<const std::uint8_t> in) {
    Block& block = slotFor(offset / kBlockSize);
    std::size_t within = static_cast<std::size_t>(offset % kBlockSize);
    if (block.index == offset / kBlockSize && within + in.size() <= kBlockSize && writable_) {
      copyRecord(block.data.data() + within, in.data(), in.size());
      block.dirty = true;
      if (offset + in.size() > size_) size_ = offset + in.size();
      return;
    }
    writeAcrossBlocks(offset, in);
  }
  // For runs of records moved without a copy through a record buffer: the
  // bytes from `offset` to the end of its block when that block is held, or
  // none. For reading they stop at the end of the file; a file that may only
  // be read gives none for writing. Bytes written into what heldToWrite gave
  // take effect with wroteHeld, as a write() of them would.
  std::span<const std::uint8_t> heldToRead(std::uint64_t offset) {
    Block& block = slotFor(offset / kBlockSize);
    if (block.index != offset / kBlockSize || offset >= size_) return {};
    std::size_t within = static_cast<std::size_t>(offset % kBlockSize);
    std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize - within, size_ - offset));
    return {block.data.data() + within, length};
  }
  std::span<std::uint8_t> heldToWrite(std::uint64_t offset) {
    Block& block = slotFor(offset / kBlockSize);
    if (block.index != offset / kBlockSize || !writable_) return {};
    std::size_t within = static_cast<std::size_t>(offset % kBlockSize);
    return {block.data.data() + within, kBlockSize - within};
  }
  void wroteHeld(std::uint64_t offset, std::size_t length) {
    slotFor(offset / kBlockSize).dirty = true;
    if (offset + length > size_) size_ = offset + length;
  }
  // The file's length in bytes, writes still held here included.
  std::uint64_t size() const { return size_; }
  // Writes every changed block; raises the error of a failed write.
  void flush();
  // The file on disk: (device, inode).
  std::pair<std::uint64_t, std::uint64_t> identity() const { return {device_, inode_}; }

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;
  static constexpr std::size_t kSlots = 16;
  static constexpr std::uint64_t kNoBlock = ~std::uint64_t{0};

  struct Block {
    std::uint64_t index = kNoBlock;  // which block of the file the slot holds
    bool dirty = false;
    std::vector<std::uint8_t> data;
  };

  BlockFile(int fd, bool writable, std::uint64_t size, std::uint64_t device, std::uint64_t inode);
  // The records of the data base files are 8, 10 or 20 bytes: copies of a
  // size known here compile to a few moves instead of a library call. They
  // move the 4-byte fields one by one, as the record routines fill and read
  // them, so that a record just filled is read back without a stall.
  static void copyRecord(std::uint8_t* to, const std::uint8_t* from, std::size_t length) {
    switch (length) {
      case 8: copyFields<2>(to, from); break;
      case 10: copyFields<2>(to, from); std::memcpy(to + 8, from + 8, 2); break;
      case 20: copyFields<5>(to, from); break;
      default: std::memcpy(to, from, length); break;
    }
  }
  template <int Fields>
  static void copyFields(std::uint8_t* to, const std::uint8_t* from) {
    for (int i = 0; i < Fields; ++i) std::memcpy(to + 4 * i, from + 4 * i, 4);
  }
  // Block 0, which holds a file's header record, has a slot of its own: an
  // operation that rewrites the header after every entry would otherwise
  // evict and reload it whenever the entries reach a block sharing its slot.
  Block& slotFor(std::uint64_t index) { return index == 0 ? slots_[kSlots] : slots_[index % kSlots]; }
  Block& load(std::uint64_t index);
  void readAcrossBlocks(std::uint64_t offset, std::span<std::uint8_t> out);
  void writeAcrossBlocks(std::uint64_t offset, std::span<const std::uint8_t> in);
  void writeBack(Block& block);

  int fd_;
  bool writable_;
  std::uint64_t size_;  // the file's length including writes still held here
  std::uint64_t device_;
  std::uint64_t inode_;
  std::array<Block, kSlots + 1> slots_;  // the last one for block 0 alone
};

// The block files open in one program, by the file on disk they hold: a
// second open of a file still open gives the same BlockFile. Not for use by
// two threads at once; a program with threads gives each its own.
class SharedBlockFiles {
 public:
  std::shared_ptr<BlockFile> open(const std::string& path, FileAccess access = FileAccess::kReadWrite);

 private:
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::weak_ptr<BlockFile>> open_;
};

}  // namespace kestrel
