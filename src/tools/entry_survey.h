// The entries of a data base gone through one by one, a range of them at a
// time, so that several ranges can be gone through at once, each on files of
// its own: what each entry adds to the counts, what is wrong with it, and the
// coordinate records it claims.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "tools/code_counts.h"
#include "tools/findings.h"
#include "tools/read_only_data_base.h"
#include "tools/survey.h"

namespace kestrel::tools {

// The coordinate records an entry claims (the last one may lie past the end
// of the file).
struct ClaimedRecords {
  std::uint32_t first;
  std::uint32_t last;
  float entry;
};

struct EntryRangeSurvey {
  std::array<ClassTally, 6> classes{};
  CodeCounts codes;
  std::vector<Finding> findings;
  std::vector<ClaimedRecords> claims;  // in entry order
  float builderBlocker = 0;            // the first line-work entry the node builder cannot read, 0 if none
  std::uint32_t lastClaimed = 0;       // the last record claimed, by the entry lastClaimant
  float lastClaimant = 0;

  // Adds the counts and findings of a survey of the entries after these,
  // not its claims.
  void addCounts(const EntryRangeSurvey& later);
};

// Entries first to last (whole numbers, last at most 2^24). `advance` is
// told how many more entries are done, every few thousand.
EntryRangeSurvey surveyEntries(ReadOnlyDataBase& dataBase, float first, float last,
                               const std::function<void(std::uint64_t)>& advance);

}  // namespace kestrel::tools
