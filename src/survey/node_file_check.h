// Whether the node file of a data base is the one the node builder would
// write for it: record 1 with the node count and eight spaces, then the
// nodes in the order the builder finds them, byte for byte. Records after
// the last node are not compared: readers never look at them.
#pragma once

#include <exception>
#include <vector>

#include "database/data_base_files.h"
#include "database/node_file.h"
#include "survey/findings.h"

namespace kestrel::survey {

struct NodeFileState {
  std::optional<std::uint64_t> bytes;     // none: no node file
  std::optional<std::int16_t> nodeCount;  // as record 1 holds it, when the file holds record 1
  bool asBuilt = false;                   // what the node builder would write for this data base
};

// `builderBlocker`: the first line-work entry whose records the builder
// cannot read (it ends with Bad record number there), or 0 when there is
// none. A builder that ends with Bad record number or with Overflow is a
// fault reported; any other error of the builder is raised again.
NodeFileState checkNodeFile(DataBase& dataBase, const NodeTableOutcome& built, float builderBlocker,
                            std::vector<Finding>& findings);

}  // namespace kestrel::survey
