// Whether the node file of a data base is the one the node builder would
// write for it: record 1 with the node count and eight spaces, then the
// nodes in the order the builder finds them, byte for byte. Records after
// the last node are not compared: readers never look at them.
#pragma once

#include <exception>
#include <vector>

#include "database/node_file.h"
#include "tools/findings.h"
#include "tools/read_only_data_base.h"
#include "tools/survey.h"

namespace kestrel::tools {

// What the node builder gives for a data base: its table, or the error it
// ends with.
struct BuiltNodes {
  std::vector<NodeRecord> nodes;
  std::exception_ptr failure;
};

// The builder on entries 1 to `lastEntry`: the last entry the index file
// holds, up to its entryCount (entries past the end of the file read as
// zeros, which add no node).
BuiltNodes buildNodes(ReadOnlyDataBase& dataBase, float lastEntry);

// `builderBlocker`: the first line-work entry whose records the builder
// cannot read (it ends with Bad record number there), or 0 when there is
// none. Errors of the builder other than those two are raised again.
NodeFileState checkNodeFile(ReadOnlyDataBase& dataBase, const BuiltNodes& built, float builderBlocker,
                            std::vector<Finding>& findings);

}  // namespace kestrel::tools
