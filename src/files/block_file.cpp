/*
 * Opens files and moves their bytes between disk and the 17 block slots of a BlockFile. The inline
 * read and write of the header come here when a block is not held: load() writes out the slot's
 * changed block, then reads the wanted one in its place. Changes reach the disk when their slot is
 * reused, at flush() or at destruction, so until then size_ may exceed the length on disk. view()
 * and reads() therefore combine the bytes on disk with the changed blocks still in the slots.
 * SharedBlockFiles finds a file already open by its device and inode.
 */
#include "files/block_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "errors/run_error.h"
#include "files/file_errors.h"
#include "files/file_opening.h"
#include "files/positioned_read.h"

namespace kestrel {

namespace {

// The descriptor of `path` opened as `access` asks, or -1 with errno set;
// `writable` tells whether it may be written.
int openForAccess(const std::string& path, FileAccess access, bool& writable) {
  writable = access == FileAccess::kReadWrite;
  if (!writable) return openWithoutWaiting(path, O_RDONLY);
  int fd = openWithoutWaiting(path, O_RDWR | O_CREAT);
  // Only a refusal for want of write permission or on a read-only file system leads to a second
  // try for reading; any other error goes back with its errno.
  if (fd >= 0 || (errno != EACCES && errno != EROFS)) return fd;
  int refused = errno;
  writable = false;
  fd = openWithoutWaiting(path, O_RDONLY);
  // No file to read: it was the creation that was refused, for want of permission.
  if (fd < 0 && errno == ENOENT) errno = refused;
  return fd;
}

}  // namespace

std::shared_ptr<BlockFile> BlockFile::open(const std::string& path, FileAccess access, StopToken stop) {
  ErrorPlace place{path};
  if (path.empty()) raiseError(kBadFileNameOrNumber);
  if (int bad = nameErrorNumber(path)) raiseFileError(bad, place);
  if (int odd = kindErrorNumber(path)) raiseFileError(odd, place);
  bool writable = false;
  int fd = openForAccess(path, access, writable);
  if (fd < 0) {
    int error = errno;  // before openErrorNumber looks at the path
    int refusal = openErrorNumber(error, path);
    // ENOENT also comes when a folder of the path is missing; only where openErrorNumber makes it
    // kFileNotFound does the file read as empty.
    if (access == FileAccess::kReadOnlyMissingEmpty && error == ENOENT && refusal == kFileNotFound) {
      std::shared_ptr<BlockFile> none(new BlockFile(path, -1, false, 0, ~std::uint64_t{0}, 0, stop));
      // The object's own address serves as inode, so two missing files open at once have different
      // identities.
      none->inode_ = reinterpret_cast<std::uintptr_t>(none.get());
      return none;
    }
    raiseFileError(refusal, place);
  }
  struct stat info {};
  // Checks what was really opened, since the name may have come to mean something else after the
  // check above. The size and identity come from this same descriptor.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    raiseFileError(kPathFileAccessError, place);
  }
  // No BlockFile owns the descriptor yet, so a refusal must close it before raising.
  if (int refusal = writable ? lockForWriting(fd) : 0) {
    ::close(fd);
    raiseFileError(refusal, place, "another run is writing it");
  }
  return std::shared_ptr<BlockFile>(new BlockFile(path, fd, writable, std::uint64_t(info.st_size),
                                                  std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), stop));
}

std::shared_ptr<BlockFile> SharedBlockFiles::open(const std::string& path, FileAccess access) {
  // A file open already is shared before it is opened again: a second
  // descriptor would not get the writer's lock that the first one holds.
  struct stat info {};
  // stat follows symbolic links, so two names of one file lead to the same entry.
  if (!path.empty() && nameErrorNumber(path) == 0 && ::stat(path.c_str(), &info) == 0) {
    auto known = open_.find({std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)});
    if (known != open_.end()) {
      if (std::shared_ptr<BlockFile> shared = known->second.lock()) return shared;
    }
  }
  std::shared_ptr<BlockFile> file = BlockFile::open(path, access, stop_);
  // A missing file is not entered in the map, so once it exists a later open finds the real one.
  if (file->missing()) return file;
  std::weak_ptr<BlockFile>& known = open_[file->identity()];
  if (std::shared_ptr<BlockFile> shared = known.lock()) return shared;  // the new one holds nothing yet
  known = file;
  // Runs after the new entry is set, which would otherwise count as expired and be dropped.
  // Erasing other entries leaves `known` valid.
  std::erase_if(open_, [](const auto& entry) { return entry.second.expired(); });
  return file;
}

BlockFile::BlockFile(std::string path, int fd, bool writable, std::uint64_t size, std::uint64_t device,
                     std::uint64_t inode, StopToken stop)
    : path_(std::move(path)), fd_(fd), writable_(writable), size_(size), device_(device), inode_(inode), stop_(stop) {}

BlockFile::~BlockFile() {
  try {
    // Must come before the descriptor is closed, as writing back needs it.
    flush();
  } catch (const RunError&) {
    // The owner's close() reports write failures; a destructor must not throw.
  }
  unmap();
  if (fd_ >= 0) ::close(fd_);
}

void BlockFile::unmap() {
  if (mapping_) ::munmap(const_cast<std::uint8_t*>(mapping_), mappedLength_);
  mapping_ = nullptr;
  mappedLength_ = 0;
}

std::uint64_t BlockFile::lengthOnDisk() const {
  struct stat info {};
  // A failed fstat, as on the descriptor -1 of a missing file, counts as length 0.
  std::uint64_t onDisk = ::fstat(fd_, &info) == 0 ? std::uint64_t(info.st_size) : 0;
  return std::min(onDisk, size_);
}

void BlockFile::noteHeldChanges(BlockFileView& view) const {
  view.size_ = size_;
  static_assert(BlockFileView::kSlots == kSlots && BlockFileView::kBlockSize == kBlockSize);
  for (const Block& block : slots_) {
    // An unchanged block matches the disk, so only changed ones are laid over it.
    if (!block.dirty) continue;
    view.overlays_[BlockFileView::slotOf(block.index)] = {block.index, block.data.data()};
    view.anyOverlay_ = true;
  }
}

BlockFileView BlockFile::view() {
  std::uint64_t onDisk = lengthOnDisk();
  // A shared mapping shows later writes to the file, so one of the right length is kept.
  if (onDisk != mappedLength_) {
    unmap();
    // mmap refuses a length of 0.
    if (onDisk > 0) {
      void* mapped = ::mmap(nullptr, onDisk, PROT_READ, MAP_SHARED, fd_, 0);
      if (mapped != MAP_FAILED) {
        mapping_ = static_cast<const std::uint8_t*>(mapped);
        mappedLength_ = onDisk;
      }
    }
  }
  BlockFileView view;
  view.mapping_ = mapping_;
  view.mapped_ = mappedLength_;
  noteHeldChanges(view);
  return view;
}

BlockFileReads BlockFile::reads() {
  BlockFileReads reads;
  reads.fd_ = fd_;
  reads.onDisk_ = lengthOnDisk();
  noteHeldChanges(reads.held_);
  return reads;
}

void BlockFileView::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  // readWith asks only for bytes below mapped_, so the copy stays inside the mapping and cannot
  // fail.
  readWith(offset, out, mapped_, [this](std::uint64_t at, std::uint8_t* to, std::size_t length) {
    std::memcpy(to, mapping_ + at, length);
    return true;
  });
}

bool BlockFileReads::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  return held_.readWith(offset, out, onDisk_, [this](std::uint64_t at, std::uint8_t* to, std::size_t length) {
    std::size_t done = 0;
    if (readAt(fd_, at, to, length, done) != 0) return false;
    std::fill(to + done, to + length, std::uint8_t{0});  // the file grew shorter meanwhile
    return true;
  });
}

void BlockFile::touch(std::uint64_t offset, std::size_t length) {
  // Steps to the start of the next block: from 70000, in block 1, to 131072.
  for (std::uint64_t at = offset; at < offset + length && at < size_; at = (at / kBlockSize + 1) * kBlockSize) {
    std::uint64_t index = at / kBlockSize;
    Block& block = slotFor(index);
    if (block.index == index) continue;
    stop_.check();
    writeBack(block);
    block.index = kNoBlock;
  }
}

void BlockFile::writeBack(Block& block) {
  if (!block.dirty) return;
  std::uint64_t start = block.index * kBlockSize;
  // The last block is cut at the end of the file: with size_ 100000, block 1 starts at 65536 and
  // 34464 bytes are written.
  std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, size_ - start));
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = ::pwrite(fd_, block.data.data() + done, length - done, static_cast<off_t>(start + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) raiseFileError(transferErrorNumber(errno), {path_});
    done += static_cast<std::size_t>(n);
  }
  // Cleared only once all is written, so after a failure the block still counts as changed and a
  // later flush() tries again.
  block.dirty = false;
}

BlockFile::Block& BlockFile::load(std::uint64_t index) {
  Block& block = slotFor(index);
  if (block.index == index) return block;
  stop_.check();
  writeBack(block);
  block.data.resize(kBlockSize);
  // The slot is about to be overwritten; should the read fail, it must not pass for either block.
  block.index = kNoBlock;
  std::uint64_t start = index * kBlockSize;
  std::size_t done = 0;
  // What the file does not hold lies in blocks still held, or beyond the end.
  std::size_t wanted = start < size_ ? static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, size_ - start)) : 0;
  if (int failure = readAt(fd_, start, block.data.data(), wanted, done)) {
    raiseFileError(transferErrorNumber(failure), {path_});
  }
  // Clears what the slot's earlier block left behind, so bytes past the end read as zeros.
  std::fill(block.data.begin() + static_cast<std::ptrdiff_t>(done), block.data.end(), std::uint8_t{0});
  block.index = index;
  return block;
}

void BlockFile::readAcrossBlocks(std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    std::uint64_t at = offset + done;
    if (at >= size_) {
      std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), std::uint8_t{0});
      return;
    }
    Block& block = load(at / kBlockSize);
    std::size_t within = static_cast<std::size_t>(at % kBlockSize);
    // Stops at the block's end: 20 bytes from 65530 take 6 from block 0, then 14 from block 1.
    std::size_t n = std::min(out.size() - done, kBlockSize - within);
    std::memcpy(out.data() + done, block.data.data() + within, n);
    done += n;
  }
}

void BlockFile::writeAcrossBlocks(std::uint64_t offset, std::span<const std::uint8_t> in) {
  if (!writable_) raiseFileError(kPermissionDenied, {path_}, "opened for reading alone");
  std::size_t done = 0;
  while (done < in.size()) {
    std::uint64_t at = offset + done;
    // Loaded even when about to be written, to keep the block's bytes around the written range.
    Block& block = load(at / kBlockSize);
    std::size_t within = static_cast<std::size_t>(at % kBlockSize);
    std::size_t n = std::min(in.size() - done, kBlockSize - within);
    std::memcpy(block.data.data() + within, in.data() + done, n);
    block.dirty = true;
    done += n;
    // Updated piece by piece, so if a later load raises, the pieces already copied still count as
    // part of the file.
    size_ = std::max(size_, at + n);
  }
}

void BlockFile::empty() {
  if (!writable_) return;
  // Changes are dropped unwritten; a block left dirty would put old bytes back after the cut.
  for (Block& block : slots_) {
    block.index = kNoBlock;
    block.dirty = false;
  }
  // Before the cut, because touching mapped pages beyond the new end would raise SIGBUS.
  unmap();
  if (int failure = emptyOpenFile(fd_)) raiseFileError(transferErrorNumber(failure), {path_});
  size_ = 0;
}

void BlockFile::makeBlockMemory() {
  for (Block& block : slots_) {
    // Growing keeps the bytes of a block already held, and load() then finds the size right and
    // clears nothing.
    if (block.data.size() < kBlockSize) block.data.resize(kBlockSize);
  }
}

void BlockFile::flush() {
  // Goes by slot, not by place in the file. The first failure ends the loop, leaving that block
  // and the later changed ones dirty.
  for (Block& block : slots_) writeBack(block);
}

}  // namespace kestrel
