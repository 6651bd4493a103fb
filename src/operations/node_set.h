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
    return mayHold(hash) && tableHolds(key, hash);
  }

  // Bit i set when the 8-byte coordinate record at records + 8 * i holds a
  // node, for i from 0 to count - 1 (count at most 64): what contains gives
  // for the position each record reads as, worked out from the bytes. All
  // the records go through the filter first, independently of each other,
  // and only those it lets by reach the table.
  std::uint64_t nodesAmong(const std::uint8_t* records, int count) const {
    std::uint64_t keys[64];
    std::uint64_t hashes[64];
    std::uint64_t maybe = 0;
    for (int i = 0; i < count; ++i) {
      keys[i] = recordKey(records + 8 * i);
      hashes[i] = mix(keys[i]);
      maybe |= std::uint64_t{mayHold(hashes[i])} << i;
    }
    std::uint64_t found = 0;
    for (; maybe != 0; maybe &= maybe - 1) {
      int i = std::countr_zero(maybe);
      if (tableHolds(keys[i], hashes[i])) found |= std::uint64_t{1} << i;
    }
    return found;
  }

  // Each key held has a number, from 0 in the order inserted.
  static constexpr std::uint32_t kNotHeld = ~std::uint32_t{0};
  std::size_t size() const { return keys_.size(); }
  std::uint64_t keyOf(std::uint32_t number) const { return keys_[number]; }
  // The numbers of `count` keys (at most 64), kNotHeld for those not held:
  // all go through the filter first, and the slots of those it lets by are
  // fetched from memory together.
  void numbersOf(const std::uint64_t* keys, int count, std::uint32_t* numbers) const {
    std::uint64_t hashes[64];
    std::uint64_t maybe = 0;
    for (int i = 0; i < count; ++i) {
      numbers[i] = kNotHeld;
      hashes[i] = mix(keys[i]);
      bool may = keys[i] != kEmpty && mayHold(hashes[i]);
      maybe |= std::uint64_t{may} << i;
      if (may) {
        __builtin_prefetch(&slots_[hashes[i] & mask_]);
        __builtin_prefetch(&numbers_[hashes[i] & mask_]);
      }
    }
    for (; maybe != 0; maybe &= maybe - 1) {
      int i = std::countr_zero(maybe);
      numbers[i] = numberHeld(keys[i], hashes[i]);
    }
  }

  // exactPositionKey of the position the record reads as: the bits of the
  // two singles it decodes to. A single read from the files is +0 or a
  // normal number (its exponent at most 251), so the key is never kEmpty.
  static std::uint64_t recordKey(const std::uint8_t* record) {
    return (std::uint64_t{singleBits(record)} << 32) | singleBits(record + 4);
  }

 private:
  // The bits of the single an MBF single decodes to (exponent bytes 0 to 2
  // read as +0), by integer steps alone.
  static std::uint32_t singleBits(const std::uint8_t* bytes) {
    std::uint32_t mbf = std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16) |
                        (std::uint32_t(bytes[3]) << 24);
    std::uint32_t exponent = mbf >> 24;
    std::uint32_t bits = ((mbf << 8) & 0x80000000u) | ((exponent - 2) << 23) | (mbf & 0x7FFFFFu);
    return exponent <= 2 ? 0 : bits;
  }
  // Coordinates on a grid share long runs of zero bits, so the key is mixed
  // through all 64 bits: the low bits pick the slot, bits 16 to 27 the two
  // filter bits within a word and bits 40 up the filter word. One full 64 by
  // 64 bit product, its two halves folded together, does that: every bit of
  // the key reaches the high half, and the low half's upper bits depend on
  // every bit too.
  static std::uint64_t mix(std::uint64_t key) {
    auto product = static_cast<unsigned __int128>(key ^ 0x9E3779B97F4A7C15ull) * 0xD6E8FEB86659FD93ull;
    return std::uint64_t(product >> 64) ^ std::uint64_t(product);
  }
  static std::uint64_t filterBits(std::uint64_t hash) {
    return (std::uint64_t{1} << ((hash >> 16) & 63)) | (std::uint64_t{1} << ((hash >> 22) & 63));
  }
  std::size_t filterWord(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> 40) & filterMask_; }
  // Most positions are no node: the filter, two bits of one word for each
  // key held and small enough to stay in the cache, turns most of them away
  // before the table.
  bool mayHold(std::uint64_t hash) const {
    std::uint64_t bits = filterBits(hash);
    return (filter_[filterWord(hash)] & bits) == bits;
  }
  bool tableHolds(std::uint64_t key, std::uint64_t hash) const {
    for (std::size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
      if (slots_[slot] == key) return true;
      if (slots_[slot] == kEmpty) return false;
    }
  }
  std::uint32_t numberHeld(std::uint64_t key, std::uint64_t hash) const {
    for (std::size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
      if (slots_[slot] == key) return numbers_[slot];
      if (slots_[slot] == kEmpty) return kNotHeld;
    }
  }
  void place(std::uint64_t key, std::uint32_t number);
  void reserve(std::size_t count);

  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};  // a NaN pair: no position has it
  // Open addressing with linear probing in a table at most half full.
  std::vector<std::uint64_t> slots_ = std::vector<std::uint64_t>(1, kEmpty);
  std::vector<std::uint32_t> numbers_ = std::vector<std::uint32_t>(1, kNotHeld);  // of the key in each slot
  std::vector<std::uint64_t> keys_;  // by number
  std::size_t mask_ = 0;
  // At least 16 bits a key: a clear bit of the two a position's hash picks
  // proves that it is no node.
  std::vector<std::uint64_t> filter_ = std::vector<std::uint64_t>(1, 0);
  std::size_t filterMask_ = 0;
  bool holdsEmptyKey_ = false;
};

}  // namespace kestrel
