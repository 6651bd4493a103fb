// Records of a block file read a window at a time into memory the reader
// keeps: bytes asked for from within the window held or just after it are
// read with those after them, a window's worth, so that records read in
// order cost one read a window; bytes asked for elsewhere are read alone,
// so that records read here and there cost no more than themselves.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "files/block_file.h"

namespace kestrel {

// The windows of the long runs over a data base: a run's index records in
// one read, its positions in a few.
inline constexpr std::size_t kEntryWindow = 64 * 1024;
inline constexpr std::size_t kPositionWindow = 128 * 1024;

class WindowedReads {
 public:
  // `memory` may hold the windows of an earlier reader; it only grows.
  WindowedReads(const BlockFileReads& file, std::vector<std::uint8_t>& memory, std::size_t window)
      : file_(file), memory_(memory), window_(window) {}

  // `length` bytes from `offset`, as BlockFileReads::read gives them, valid
  // until the next call; nullptr where the file could not be read.
  const std::uint8_t* at(std::uint64_t offset, std::size_t length) {
    if (offset >= start_ && offset - start_ + length <= held_) return memory_.data() + (offset - start_);
    return readWindow(offset, length);
  }

 private:
  const std::uint8_t* readWindow(std::uint64_t offset, std::size_t length) {
    bool inOrder = held_ > 0 && offset >= start_ && offset - start_ <= held_;
    std::size_t wanted = length;
    if (inOrder && offset < file_.size()) {
      wanted = std::max(length, std::size_t(std::min<std::uint64_t>(window_, file_.size() - offset)));
    }
    if (memory_.size() < wanted) memory_.resize(wanted);
    held_ = 0;
    if (!file_.read(offset, {memory_.data(), wanted})) return nullptr;
    start_ = offset;
    held_ = wanted;
    return memory_.data();
  }

  const BlockFileReads& file_;
  std::vector<std::uint8_t>& memory_;
  std::size_t window_;
  std::uint64_t start_ = 0;
  std::size_t held_ = 0;  // bytes from start_ in memory_
};

}  // namespace kestrel
