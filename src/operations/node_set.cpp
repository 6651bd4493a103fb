#include "operations/node_set.h"

#include "database/node_file.h"

namespace kestrel {

NodeSet::NodeSet(std::span<const NodeRecord> nodes) {
  reserve(nodes.size());
  for (const NodeRecord& node : nodes) insert({node.x, node.y});
}

void NodeSet::place(std::uint64_t key) {
  std::uint64_t hash = mix(key);
  std::size_t slot = hash & mask_;
  while (slots_[slot] != kEmpty) slot = (slot + 1) & mask_;
  slots_[slot] = key;
  filter_[filterWord(hash)] |= filterBits(hash);
  ++used_;
}

// Room for `count` keys: a table at least twice as large and a filter of at
// least 16 bits a key, both powers of two, refilled from the keys held.
void NodeSet::reserve(std::size_t count) {
  std::size_t size = 2;
  while (size < 2 * count) size *= 2;
  if (size <= slots_.size()) return;
  std::size_t filterWords = 1;
  while (64 * filterWords < 16 * count) filterWords *= 2;
  std::vector<std::uint64_t> old = std::move(slots_);
  slots_.assign(size, kEmpty);
  mask_ = size - 1;
  filter_.assign(filterWords, 0);
  filterMask_ = filterWords - 1;
  used_ = 0;
  for (std::uint64_t key : old) {
    if (key != kEmpty) place(key);
  }
}

void NodeSet::insert(Position p) {
  std::uint64_t key = exactPositionKey(p);
  if (key == kEmpty) {
    holdsEmptyKey_ = true;
    return;
  }
  if (contains(p)) return;
  reserve(used_ + 1);
  place(key);
}

}  // namespace kestrel
