// Records written one after the other into a file held in blocks.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "files/block_file.h"

namespace kestrel {

// Bytes written one after the other from a file offset on: straight into
// the block held while they fall in it, made known to the file at once by
// putGathered; a write that reaches another block first puts what is
// gathered, then goes through write(), which loads and writes out blocks as
// the record writes would.
class SequentialWriter {
 public:
  SequentialWriter(BlockFile& file, std::uint64_t at) : file_(file), at_(at), gatherStart_(at) { noteHeld(); }

  // Writes on from `offset`, what was gathered put first; also after the
  // file was written otherwise, which may have moved its blocks.
  void moveTo(std::uint64_t offset) {
    putGathered();
    at_ = gatherStart_ = offset;
    noteHeld();
  }
  // The offset of the next byte to write.
  std::uint64_t at() const { return at_; }
  // Whether `length` bytes from the current offset go into the block held.
  bool fitsHeld(std::size_t length) const { return length == 0 || (held_ && at_ + length <= heldEnd_); }
  // How many bytes from the current offset go into the block held.
  std::size_t roomHeld() const { return held_ ? static_cast<std::size_t>(heldEnd_ - at_) : 0; }
  // Where the next byte goes in the block held, for the caller to write
  // roomHeld() bytes or fewer there; wroteHeld(length) then moves on past them.
  std::uint8_t* heldNext() const { return held_ ? held_ + (at_ - heldStart_) : nullptr; }
  void wroteHeld(std::size_t length) { at_ += length; }
  void gather(const std::uint8_t* bytes, std::size_t length) {
    if (length == 0) return;
    std::memcpy(held_ + (at_ - heldStart_), bytes, length);
    at_ += length;
  }
  void putGathered() {
    if (at_ > gatherStart_) file_.wroteHeld(gatherStart_, static_cast<std::size_t>(at_ - gatherStart_));
    gatherStart_ = at_;
  }
  // A write that may reach blocks not held: in order, through write().
  void writeThrough(const std::uint8_t* bytes, std::size_t length) {
    putGathered();
    if (length == 0) return;
    file_.write(at_, {bytes, length});
    at_ += length;
    gatherStart_ = at_;
    noteHeld();
  }

 private:
  // The block that holds the next byte to write, when it is held.
  void noteHeld() {
    std::span<std::uint8_t> held = file_.heldToWrite(at_);
    held_ = held.empty() ? nullptr : held.data();
    heldStart_ = at_;
    heldEnd_ = at_ + held.size();
  }

  BlockFile& file_;
  std::uint64_t at_;
  std::uint64_t gatherStart_;        // bytes from here to at_ are in the block, not yet made known
  std::uint8_t* held_ = nullptr;     // the byte at heldStart_, in the block held
  std::uint64_t heldStart_ = 0;
  std::uint64_t heldEnd_ = 0;
};

}  // namespace kestrel
