// Distinct line ends in the order first found, each with a count: the
// node builder's table, kept for any number of ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "database/data_base.h"

namespace kestrel {

// Ends on a grid share long runs of zero bits, so every bit of the key is
// mixed into the top bits that pick the slot (the finishing steps of
// MurmurHash3's 64-bit hash); a plain multiply leaves such keys in clusters.
inline std::size_t slotOf(std::uint64_t key, int shift) {
  key ^= key >> 33;
  key *= 0xFF51AFD7ED558CCDull;
  key ^= key >> 33;
  key *= 0xC4CEB9FE1A85EC53ull;
  key ^= key >> 33;
  return static_cast<std::size_t>(key >> shift);
}

// Distinct positions in the order first found, each with a count, and where
// each key stands among them, by open addressing in a table kept at most
// half full. +0 and -0 give one key. The count lives in the key's slot, so
// that counting an end already found reaches one place in memory.
class OrderedCounts {
 public:
  // The count of the key, added as 0 with position p when it is new: valid
  // until the next call.
  std::int32_t& countOf(std::uint64_t key, Position p) {
    std::size_t slot = slotOf(key, shift_);
    for (; slots_[slot].node != kNoNode; slot = (slot + 1) & mask_) {
      if (slots_[slot].key == key) return slots_[slot].count;
    }
    return add(key, p, slot);
  }
  std::size_t size() const { return positions_.size(); }
  // In the order first found.
  const std::vector<Position>& positions() const { return positions_; }
  std::vector<std::uint64_t> keys() const { return byNode<std::uint64_t>(&Slot::key); }
  std::vector<std::int32_t> counts() const { return byNode<std::int32_t>(&Slot::count); }

 private:
  struct Slot {
    std::uint64_t key = 0;
    std::int32_t node = kNoNode;
    std::int32_t count = 0;
  };
  static constexpr std::int32_t kNoNode = -1;

  [[gnu::noinline]] std::int32_t& add(std::uint64_t key, Position p, std::size_t slot) {
    slots_[slot] = {key, static_cast<std::int32_t>(positions_.size()), 0};
    positions_.push_back(p);
    if (2 * positions_.size() <= slots_.size()) return slots_[slot].count;
    grow();
    return countOf(key, p);
  }

  template <class Value, class Field>
  std::vector<Value> byNode(Field Slot::*field) const {
    std::vector<Value> values(positions_.size());
    for (const Slot& slot : slots_) {
      if (slot.node != kNoNode) values[static_cast<std::size_t>(slot.node)] = slot.*field;
    }
    return values;
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(2 * old.size(), Slot{});
    mask_ = slots_.size() - 1;
    --shift_;
    for (const Slot& entry : old) {
      if (entry.node == kNoNode) continue;
      std::size_t slot = slotOf(entry.key, shift_);
      while (slots_[slot].node != kNoNode) slot = (slot + 1) & mask_;
      slots_[slot] = entry;
    }
  }

  std::vector<Position> positions_;
  std::vector<Slot> slots_ = std::vector<Slot>(64);
  std::size_t mask_ = 63;
  int shift_ = 64 - 6;  // the top log2(slots) bits make the slot
};

}  // namespace kestrel
