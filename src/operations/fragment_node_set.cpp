#include "operations/fragment_node_set.h"

#include <bit>
#include <vector>

#include "database/node_file.h"

namespace kestrel {

std::uint64_t NodeSet::keyOf(Position p) {
  return (std::uint64_t(std::bit_cast<std::uint32_t>(p.x + 0.0f)) << 32) | std::bit_cast<std::uint32_t>(p.y + 0.0f);
}

NodeSet NodeSet::load(const std::string& baseName) {
  std::int16_t nodeCount = 0;
  std::vector<NodeRecord> nodes = readNodeFile(baseName, nodeCount);
  NodeSet set;
  set.keys_.reserve(nodes.size());
  for (const NodeRecord& node : nodes) set.keys_.insert(keyOf({node.x, node.y}));
  return set;
}

}  // namespace kestrel
