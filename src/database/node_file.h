// The node file of a data base: the distinct positions at which line-work
// ends, with how many ends lie at each, and the builder that makes it for a
// data base just written.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kestrel {

struct NodeRecord {
  float x = 0;
  float y = 0;
  std::int16_t endCount = 0;
  friend bool operator==(const NodeRecord&, const NodeRecord&) = default;
};

// Reads the output data base (files 3 and 4) for its first `entryCount`
// entries and writes baseName + ".NOD" through file 7. Nodes are numbered in
// the order first found; ends match on exactly equal singles (+0 equals -0).
// More distinct ends than a node file can count end the run with Overflow.
void buildNodeFile(const std::string& baseName, float entryCount);

// Reads baseName + ".NOD" through file 7 (created empty when missing): the
// nodeCount of record 1 and nodes 1 to nodeCount (none when it is below 1).
std::vector<NodeRecord> readNodeFile(const std::string& baseName, std::int16_t& nodeCount);
// Writes node records 2 onward, then record 1 with `nodeCount` and eight spaces.
void writeNodeFile(const std::string& baseName, std::int16_t nodeCount, std::span<const NodeRecord> nodes);

}  // namespace kestrel
