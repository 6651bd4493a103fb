// The node positions at which fragmenting cuts, looked up by hash so that the
// cost grows with the positions read, not with positions times nodes.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

#include "database/data_base.h"

namespace kestrel {

class NodeSet {
 public:
  // Reads the nodes of baseName + ".NOD" through file 7; a missing node file
  // or a nodeCount below 1 gives an empty set.
  static NodeSet load(const std::string& baseName);

  // True when x and y equal those of a node exactly (+0 equals -0).
  bool contains(Position p) const { return keys_.contains(keyOf(p)); }
  std::size_t size() const { return keys_.size(); }

 private:
  // Adding 0.0f turns -0 into +0; singles read from the files are never NaN,
  // so equal bit patterns mean equal values.
  static std::uint64_t keyOf(Position p);

  std::unordered_set<std::uint64_t> keys_;
};

}  // namespace kestrel
