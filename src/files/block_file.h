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

#include "errors/stop_token.h"

namespace kestrel {

class BlockFile;

// The bytes of a block file as read() gives them, taken without loading or
// moving any block: the file on disk through a read-only mapping, and for a
// block held with changes not yet written, that block. Valid until the file
// is next written, loaded into or closed through its BlockFile; touch() leaves
// it valid. Several threads may read through one view at once.
class BlockFileView {
 public:
  BlockFileView() = default;
  // `length` bytes from `offset` in place, or nullptr where they are not one
  // piece of the mapping or of a held block (read() then copies them).
  const std::uint8_t* at(std::uint64_t offset, std::size_t length) const {
    if (offset + length <= mapped_ && !overlaid(offset, length)) return mapping_ + offset;
    return nullptr;
  }
  // Copies the bytes; those beyond the end of the file read as zeros.
  void read(std::uint64_t offset, std::span<std::uint8_t> out) const;
  // at(offset, length), or else the bytes read into `spare`.
  const std::uint8_t* recordAt(std::uint64_t offset, std::size_t length, std::uint8_t* spare) const {
    if (const std::uint8_t* record = at(offset, length)) return record;
    read(offset, {spare, length});
    return spare;
  }
  std::uint64_t size() const { return size_; }

 private:
  friend class BlockFile;
  friend class BlockFileReads;
  static constexpr std::size_t kBlockSize = 64 * 1024;
  struct Overlay {
    std::uint64_t index;
    const std::uint8_t* data;
  };
  // Blocks are held in slots as BlockFile holds them: block 0 in a slot of
  // its own, any other in slot index % kSlots.
  static constexpr std::size_t kSlots = 16;
  static std::size_t slotOf(std::uint64_t index) { return index == 0 ? kSlots : index % kSlots; }
  const std::uint8_t* overlayOf(std::uint64_t index) const {
    const Overlay& overlay = overlays_[slotOf(index)];
    return overlay.index == index ? overlay.data : nullptr;
  }
  bool overlaid(std::uint64_t offset, std::size_t length) const {
    if (!anyOverlay_) return false;
    std::uint64_t first = offset / kBlockSize;
    std::uint64_t last = (offset + length - 1) / kBlockSize;
    for (std::uint64_t index = first; index <= last; ++index) {
      if (overlayOf(index)) return true;
    }
    return false;
  }

  // read() with the bytes of the first `onDisk` of the file that no held
  // block covers copied by fromDisk(offset, to, length), which may fail;
  // bytes beyond them up to the end of the file read as zeros.
  template <class FromDisk>
  bool readWith(std::uint64_t offset, std::span<std::uint8_t> out, std::uint64_t onDisk,
                const FromDisk& fromDisk) const {
    std::size_t done = 0;
    while (done < out.size()) {
      std::uint64_t at = offset + done;
      std::uint64_t index = at / kBlockSize;
      std::size_t within = static_cast<std::size_t>(at % kBlockSize);
      std::size_t n = std::min(out.size() - done, kBlockSize - within);
      std::uint8_t* to = out.data() + done;
      const std::uint8_t* overlay = overlayOf(index);
      // Bytes beyond the end of the file read as zeros, wherever they are held.
      std::size_t inFile = at >= size_ ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - at));
      if (overlay) {
        std::memcpy(to, overlay + within, inFile);
      } else {
        std::size_t there = at >= onDisk ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(inFile, onDisk - at));
        if (there > 0 && !fromDisk(at, to, there)) return false;
        std::fill(to + there, to + inFile, std::uint8_t{0});
      }
      std::fill(to + inFile, to + n, std::uint8_t{0});
      done += n;
    }
    return true;
  }

  const std::uint8_t* mapping_ = nullptr;
  std::uint64_t mapped_ = 0;  // bytes of the mapping: the file on disk when the view was taken
  std::uint64_t size_ = 0;    // the file's length, writes still held included
  // Blocks held with changes not yet on disk, by slot.
  std::array<Overlay, kSlots + 1> overlays_ = [] {
    std::array<Overlay, kSlots + 1> none;
    none.fill({~std::uint64_t{0}, nullptr});
    return none;
  }();
  bool anyOverlay_ = false;
};

// The bytes of a block file as BlockFileView::read gives them, read from the
// file on disk into the reader's own memory with pread: for readers of long
// runs that copy what they read anyway, so that no mapping is made whose
// pages must be mapped in and torn down again. Valid as long as a view taken
// at the same time; several threads may read at once.
class BlockFileReads {
 public:
  BlockFileReads() = default;
  // False where the file on disk could not be read: the bytes are then
  // left for the block file's own reads, which report why.
  bool read(std::uint64_t offset, std::span<std::uint8_t> out) const;
  std::uint64_t size() const { return held_.size(); }

 private:
  friend class BlockFile;
  BlockFileView held_;  // the blocks held with changes, and no mapping
  int fd_ = -1;
  std::uint64_t onDisk_ = 0;  // the length of the file on disk when the reads were taken
};

enum class FileAccess {
  // Read-write, a missing file created and an existing one never emptied; a
  // file that may only be read is opened for reading and refuses writes with
  // Permission denied. The writer's lock is held while the file is open (see
  // file_opening.h).
  kReadWrite,
  // For reading alone: a missing file is not created, every write is refused.
  kReadOnly,
  // As kReadOnly, but a missing file (in a folder that exists) reads as an
  // empty one, as a file created empty would read: nothing appears on disk.
  kReadOnlyMissingEmpty,
};

class BlockFile {
 public:
  // Refusals raise the numbers of openErrorNumber(), naming the path: a name
  // that is not a regular file is Path/File access error, a file that cannot
  // be created for want of permission Permission denied, and so is a file
  // another run holds the writer's lock on. Failed reads and writes name the
  // path too. Loading a block raises the interruption once `stop` asks for one.
  static std::shared_ptr<BlockFile> open(const std::string& path, FileAccess access = FileAccess::kReadWrite,
                                         StopToken stop = {});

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
  // The path it was opened by, which its errors name.
  const std::string& path() const { return path_; }
  // Writes every changed block; raises the error of a failed write.
  void flush();
  // The file on disk: (device, inode); for a missing file read as empty, a
  // pair that no file on disk has.
  std::pair<std::uint64_t, std::uint64_t> identity() const { return {device_, inode_}; }
  // Whether this stands for a missing file read as empty (kReadOnlyMissingEmpty).
  bool missing() const { return fd_ < 0; }
  // Drops every byte of a file open for writing: held blocks and the file on
  // disk both. A file that may only be read is left as it is, for its first
  // write to refuse. Raises the error of a failed cut.
  void empty();

  // The file as it reads now, for readers of long runs of records that leave
  // the blocks as they are. The mapping lives as long as this BlockFile.
  BlockFileView view();
  // The same without a mapping.
  BlockFileReads reads();
  // What read(offset, length) does to the blocks held, without the bytes:
  // every block from `offset` on up to the end of the range or of the file
  // that is not held takes its slot, the block there written out first when
  // it holds changes. The slot is then left empty, not loaded. Raises as
  // read() would (a failed write, an interruption).
  void touch(std::uint64_t offset, std::size_t length);
  // Gives every slot its block memory now, for a writer that has it made on
  // another thread while the file is not otherwise in use: fresh memory is
  // cleared and mapped a page at a time, which would otherwise fall to the
  // writing thread as it first reaches each slot. Changes nothing else.
  void makeBlockMemory();
  // Whether a write of `length` bytes from `offset` falls in blocks held, so
  // that it would load nothing.
  bool holds(std::uint64_t offset, std::size_t length) {
    Block& block = slotFor(offset / kBlockSize);
    return block.index == offset / kBlockSize && offset % kBlockSize + length <= kBlockSize;
  }

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;
  static constexpr std::size_t kSlots = 16;
  static constexpr std::uint64_t kNoBlock = ~std::uint64_t{0};

  struct Block {
    std::uint64_t index = kNoBlock;  // which block of the file the slot holds
    bool dirty = false;
    std::vector<std::uint8_t> data;
  };

  BlockFile(std::string path, int fd, bool writable, std::uint64_t size, std::uint64_t device, std::uint64_t inode,
            StopToken stop);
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

  void unmap();
  std::uint64_t lengthOnDisk() const;
  void noteHeldChanges(BlockFileView& view) const;

  std::string path_;
  int fd_;
  bool writable_;
  const std::uint8_t* mapping_ = nullptr;
  std::uint64_t mappedLength_ = 0;
  std::uint64_t size_;  // the file's length including writes still held here
  std::uint64_t device_;
  std::uint64_t inode_;
  StopToken stop_;
  std::array<Block, kSlots + 1> slots_;  // the last one for block 0 alone
};

// The block files open in one program, by the file on disk they hold: a
// second open of a file still open gives the same BlockFile. Not for use by
// two threads at once; a program with threads gives each its own.
class SharedBlockFiles {
 public:
  // The files opened here stop loading blocks once `stop` asks them to.
  explicit SharedBlockFiles(StopToken stop = {}) : stop_(stop) {}
  std::shared_ptr<BlockFile> open(const std::string& path, FileAccess access = FileAccess::kReadWrite);
  const StopToken& stop() const { return stop_; }

 private:
  StopToken stop_;
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::weak_ptr<BlockFile>> open_;
};

}  // namespace kestrel
