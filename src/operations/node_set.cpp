#include "operations/node_set.h"

#include <algorithm>

#include "database/node_file.h"

namespace kestrel {

// As inserting each in turn: the table made at its size at once, and the
// slots of a batch of nodes fetched from memory together.
NodeSet::NodeSet(std::span<const NodeRecord> nodes) {
  reserve(nodes.size());
  keys_.reserve(nodes.size());
  constexpr std::size_t kBatch = 32;
  for (std::size_t from = 0; from < nodes.size(); from += kBatch) {
    std::size_t count = std::min(kBatch, nodes.size() - from);
    std::uint64_t keys[kBatch];
    std::uint64_t hashes[kBatch];
    for (std::size_t i = 0; i < count; ++i) {
      keys[i] = exactPositionKey({nodes[from + i].x, nodes[from + i].y});
      hashes[i] = mix(keys[i]);
      __builtin_prefetch(&slots_[hashes[i] & mask_], 1);
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (keys[i] == kEmpty) {
        holdsEmptyKey_ = true;
        continue;
      }
      std::size_t slot = hashes[i] & mask_;
      while (slots_[slot] != kEmpty && slots_[slot] != keys[i]) slot = (slot + 1) & mask_;
      if (slots_[slot] == keys[i]) continue;
      slots_[slot] = keys[i];
      numbers_[slot] = static_cast<std::uint32_t>(keys_.size());
      filter_[filterWord(hashes[i])] |= filterBits(hashes[i]);
      keys_.push_back(keys[i]);
    }
  }
}

void NodeSet::place(std::uint64_t key, std::uint32_t number) {
  std::uint64_t hash = mix(key);
  std::size_t slot = hash & mask_;
  while (slots_[slot] != kEmpty) slot = (slot + 1) & mask_;
  slots_[slot] = key;
  numbers_[slot] = number;
  filter_[filterWord(hash)] |= filterBits(hash);
}

// Room for `count` keys: a table at least twice as large and a filter of at
// least 16 bits a key, both powers of two, refilled from the keys held.
void NodeSet::reserve(std::size_t count) {
  std::size_t size = 2;
  while (size < 2 * count) size *= 2;
  if (size <= slots_.size()) return;
  std::size_t filterWords = 1;
  while (64 * filterWords < 16 * count) filterWords *= 2;
  slots_.assign(size, kEmpty);
  numbers_.assign(size, kNotHeld);
  mask_ = size - 1;
  filter_.assign(filterWords, 0);
  filterMask_ = filterWords - 1;
  for (std::size_t number = 0; number < keys_.size(); ++number) place(keys_[number], std::uint32_t(number));
}

void NodeSet::insert(Position p) {
  std::uint64_t key = exactPositionKey(p);
  if (key == kEmpty) {
    holdsEmptyKey_ = true;
    return;
  }
  if (contains(p)) return;
  reserve(keys_.size() + 1);
  place(key, static_cast<std::uint32_t>(keys_.size()));
  keys_.push_back(key);
}

}  // namespace kestrel
