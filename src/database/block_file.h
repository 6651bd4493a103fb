// A file on disk read and written through a small cache of blocks, so that
// record-at-a-time work costs a system call per block, not per record. All
// opens of the same file on disk share one BlockFile, so each sees the others'
// writes at once.
#pragma once

#include <array>
#include <cstring>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kestrel {

class BlockFile {
 public:
  // Opens read-write, creating a missing file and never emptying one; a file
  // that may only be read is opened for reading and refuses writes with
  // Permission denied. Refusals raise the numbers of openErrorNumber().
  static std::shared_ptr<BlockFile> open(const std::string& path);

  ~BlockFile();  // writes what it still holds; failures are lost here, so close() first
  BlockFile(const BlockFile&) = delete;
  BlockFile& operator=(const BlockFile&) = delete;

  // Bytes beyond the end of the file read as zeros. A record within a block
  // already held is copied inline; everything else takes the general path.
  void read(std::uint64_t offset, std::span<std::uint8_t> out) {
    Block& block = slots_[(offset / kBlockSize) % kSlots];
    std::size_t within = static_cast<std::size_t>(offset % kBlockSize);
    if (block.index == offset / kBlockSize && within + out.size() <= kBlockSize && offset + out.size() <= size_) {
      copyRecord(out.data(), block.data.data() + within, out.size());
      return;
    }
    readAcrossBlocks(offset, out);
  }
  void write(std::uint64_t offset, std::span<const std::uint8_t> in) {
    Block& block = slots_[(offset / kBlockSize) % kSlots];
    std::size_t within = static_cast<std::size_t>(offset % kBlockSize);
    if (block.index == offset / kBlockSize && within + in.size() <= kBlockSize) {
      copyRecord(block.data.data() + within, in.data(), in.size());
      block.dirty = true;
      if (offset + in.size() > size_) size_ = offset + in.size();
      return;
    }
    writeAcrossBlocks(offset, in);
  }
  // The file's length in bytes, writes still held here included.
  std::uint64_t size() const { return size_; }
  // Writes every changed block; raises the error of a failed write.
  void flush();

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
  // size known here compile to a few moves instead of a library call.
  static void copyRecord(std::uint8_t* to, const std::uint8_t* from, std::size_t length) {
    switch (length) {
      case 8: std::memcpy(to, from, 8); break;
      case 10: std::memcpy(to, from, 10); break;
      case 20: std::memcpy(to, from, 20); break;
      default: std::memcpy(to, from, length); break;
    }
  }
  Block& load(std::uint64_t index);
  void readAcrossBlocks(std::uint64_t offset, std::span<std::uint8_t> out);
  void writeAcrossBlocks(std::uint64_t offset, std::span<const std::uint8_t> in);
  void writeBack(Block& block);

  int fd_;
  bool writable_;
  std::uint64_t size_;  // the file's length including writes still held here
  std::uint64_t device_;
  std::uint64_t inode_;
  std::array<Block, kSlots> slots_;
};

}  // namespace kestrel
