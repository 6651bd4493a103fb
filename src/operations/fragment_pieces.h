// The pieces that fragmenting cuts runs of input entries into, laid out on a
// worker thread for appendStagedRuns to write in order.
#pragma once

#include <cstdint>

#include "database/staged_append.h"
#include "files/block_file.h"
#include "operations/fragment_ends.h"
#include "operations/node_set.h"

namespace kestrel {

// The pieces of input entries begin to end - 1, cut as fragmenting cuts them
// (at every interior position on a node), with their positions encoded as
// copying them writes them. The run stops short of the first line-work entry
// whose position count would end the run with Overflow or whose records are
// not consecutive whole record numbers, or of the first entry that could
// not be read, and is `full` once its positions grow past kStagedRunLimit.
// The first and the last position of every piece staged are added to
// `ends`, unless it is null.
void stageFragmentPieces(const BlockFileReads& entries, const BlockFileReads& positions, const NodeSet& nodes,
                         std::uint32_t begin, std::uint32_t end, StagedRun& run, EndCounts* ends = nullptr);

}  // namespace kestrel
