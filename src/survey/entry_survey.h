// The entries of a data base gone through one by one, a range of them at a
// time, so that several ranges can be gone through at once, each on files of
// its own: what each entry adds to the counts, what is wrong with it, and the
// coordinate records it holds by the rule of held_records.h.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "database/data_base_files.h"
#include "database/held_records.h"
#include "database/record_claims.h"
#include "survey/code_counts.h"
#include "survey/findings.h"

namespace kestrel::survey {

struct ClassTally {
  std::uint64_t entries = 0;
  std::uint64_t positions = 0;  // of the entries whose records are held
};

struct EntryRangeSurvey {
  std::array<ClassTally, 6> classes{};  // indexed by CodeClass
  CodeCounts codes;
  std::vector<Finding> findings;
  std::vector<RecordClaim> claims;  // of the entries that hold records, in entry order
  ClaimsInOrder inOrder;            // the overlaps among them, as far as they come in order
  std::vector<Overlap> overlaps;    // found so
  std::uint64_t damaged = 0;        // entries with a fault of their records (not those passed over)
  std::uint32_t lastClaimed = 0;    // the last record claimed, by the entry lastClaimant
  std::uint32_t lastClaimant = 0;
  float builderBlocker = 0;         // the first line-work entry the node builder cannot read, 0 if none
};

// Entries first to last (whole numbers, last at most 2^24), judged on a
// coordinate file of `coordinates`. `advance` is told how many more entries
// are done, every few thousand.
EntryRangeSurvey surveyEntries(DataBase& dataBase, const RecordsOnDisk& coordinates, float first, float last,
                               const std::function<void(std::uint64_t)>& advance);

}  // namespace kestrel::survey
