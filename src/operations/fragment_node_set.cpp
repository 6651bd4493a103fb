/*
 * Builds a linear-probing hash table of node positions, sized once for a whole node file and
 * skipping repeated positions.
 */
#include "operations/fragment_node_set.h"

#include "database/node_file.h"

namespace kestrel {

NodeSet NodeSet::load(const std::string& baseName) {
  std::int16_t nodeCount = 0;
  std::vector<NodeRecord> nodes = readNodeFile(baseName, nodeCount);
  NodeSet set;
  set.reserve(nodes.size());
  for (const NodeRecord& node : nodes) set.insert({node.x, node.y});
  return set;
}

void NodeSet::reserve(std::size_t count) {
  // Five keys give 16 slots: at least half stay empty, so probing always ends.
  std::size_t size = 2;
  while (size < 2 * count) size *= 2;
  if (size <= slots_.size()) return;
  std::vector<std::uint64_t> old = std::move(slots_);
  slots_.assign(size, kEmpty);
  mask_ = size - 1;
  used_ = 0;
  for (std::uint64_t key : old) {
    if (key == kEmpty) continue;
    // Keys held are distinct, so probing need only find an empty slot.
    std::size_t slot = slotOf(key);
    while (slots_[slot] != kEmpty) slot = (slot + 1) & mask_;
    slots_[slot] = key;
    ++used_;
  }
}

void NodeSet::insert(Position p) {
  std::uint64_t key = keyOf(p);
  // In a slot this key would read as free, so a flag records it.
  if (key == kEmpty) {
    holdsEmptyKey_ = true;
    return;
  }
  if (contains(p)) return;
  // Must precede the slot search, since growing moves the keys.
  reserve(used_ + 1);
  std::size_t slot = slotOf(key);
  while (slots_[slot] != kEmpty) slot = (slot + 1) & mask_;
  slots_[slot] = key;
  ++used_;
}

}  // namespace kestrel
