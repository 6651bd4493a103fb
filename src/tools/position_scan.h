// The coordinate records that entries claim, each read once: the extent of
// the positions, and the entries whose position values are odd. Several
// parts of the claims can be read at once, each on files of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "tools/entry_survey.h"
#include "tools/findings.h"
#include "tools/read_only_data_base.h"
#include "tools/survey.h"

namespace kestrel::tools {

struct PositionScan {
  Extent extent;
  std::vector<Finding> findings;
};

// The records of `claims` (sorted by first record) from 6 on, up to `end`
// (within the coordinate file, at most kLastSingleRecord), each once, for
// the first claim that holds it; records up to `taken` are left to claims
// before these. `advance` is told how many more records are done, every few
// thousand.
PositionScan scanPositions(ReadOnlyDataBase& dataBase, std::span<const ClaimedRecords> claims, std::uint32_t taken,
                           std::uint32_t end, const std::function<void(std::uint64_t)>& advance);

}  // namespace kestrel::tools
