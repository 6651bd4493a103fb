// Whether the node file of a data base is the one the node builder would
// write for it: record 1 with the node count and eight spaces, then the
// nodes in the order the builder finds them, byte for byte. Records after
// the last node are not compared: readers never look at them.
#pragma once

#include <vector>

#include "tools/findings.h"
#include "tools/read_only_data_base.h"
#include "tools/survey.h"

namespace kestrel::tools {

// `lastEntry`: the last entry the index file holds, up to its entryCount
// (entries past the end of the file read as zeros, which add no node).
// `builderBlocker`: the first line-work entry whose records the builder
// cannot read (it would end with Bad record number), or 0 when there is none.
NodeFileState checkNodeFile(ReadOnlyDataBase& dataBase, float lastEntry, float builderBlocker,
                            std::vector<Finding>& findings);

}  // namespace kestrel::tools
