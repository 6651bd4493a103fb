// The node positions at which fragmenting cuts, looked up by hash so that the
// cost grows with the positions read, not with positions times nodes.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "database/data_base.h"
#include "database/node_file.h"

namespace kestrel {

class NodeSet {
 public:
  NodeSet() = default;
  // The positions of the nodes of a node file.
  explicit NodeSet(std::span<const NodeRecord> nodes);

  void insert(Position p);
  // True when x and y equal those of a node exactly (+0 equals -0).
  bool contains(Position p) const {
    std::uint64_t key = exactPositionKey(p);
    if (key == kEmpty) return holdsEmptyKey_;
    std::uint64_t hash = mix(key);
    // Most positions are no node: the filter, a few bits a node and so small
    // enough to stay in the cache, turns most of them away before the table.
    std::uint64_t bit = hash >> filterShift_;
    if (((filter_[bit >> 6] >> (bit & 63)) & 1) == 0) return false;
    for (std::size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
      if (slots_[slot] == key) return true;
      if (slots_[slot] == kEmpty) return false;
    }
  }

 private:
  // Coordinates on a grid share long runs of zero bits, so the key is mixed
  // through all 64 bits: the low bits pick the slot, the high bits the filter
  // bit. One full 64 by 64 bit product, its two halves folded together, does
  // that: every bit of the key reaches the high half, and the low half's top
  // bits, which the filter takes, depend on every bit too.
  static std::uint64_t mix(std::uint64_t key) {
    auto product = static_cast<unsigned __int128>(key ^ 0x9E3779B97F4A7C15ull) * 0xD6E8FEB86659FD93ull;
    return std::uint64_t(product >> 64) ^ std::uint64_t(product);
  }
  void place(std::uint64_t key);
  void reserve(std::size_t count);

  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};  // a NaN pair: no position has it
  // Open addressing with linear probing in a table at most half full.
  std::vector<std::uint64_t> slots_ = std::vector<std::uint64_t>(1, kEmpty);
  std::size_t mask_ = 0;
  std::size_t used_ = 0;
  // At least 8 bits a key, one set for the hash of each key held: a clear bit
  // proves that a position is no node.
  std::vector<std::uint64_t> filter_ = std::vector<std::uint64_t>(1, 0);
  int filterShift_ = 58;
  bool holdsEmptyKey_ = false;
};

}  // namespace kestrel
