// The coordinate records that entries hold, each read once: the extent of
// the positions, and the entries whose position values are odd. Several
// parts of the claims can be read at once, each on files of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "database/data_base_files.h"
#include "database/extent.h"
#include "database/record_claims.h"
#include "survey/findings.h"

namespace kestrel::survey {

struct PositionScan {
  Extent extent;
  std::vector<Finding> findings;
};

// The records of `claims`, which no two share and the coordinate file holds
// whole; a claim whose first record is 0 is passed over. `advance` is told
// how many more records are done, every few thousand.
PositionScan scanPositions(DataBase& dataBase, std::span<const RecordClaim> claims,
                           const std::function<void(std::uint64_t)>& advance);

}  // namespace kestrel::survey
