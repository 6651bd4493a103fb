// One pass over a data base that gathers both what info shows and what check
// reports, on the rules of held_records.h and record_claims.h: it reads each
// entry the index file holds whole once, and each coordinate record that an
// entry holds once, and runs the node builder to compare the node file with
// what it would write. Entries past the whole records of the index file and
// records an entry does not hold are not read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "database/code_class.h"
#include "database/data_base.h"
#include "database/data_base_files.h"
#include "database/extent.h"
#include "database/held_records.h"
#include "survey/code_counts.h"
#include "survey/entry_survey.h"
#include "survey/findings.h"
#include "survey/node_file_check.h"
#include "survey/work_progress.h"

namespace kestrel::survey {

struct Survey {
  DataBaseHead head;
  RecordsOnDisk index;                  // the lengths of the index file
  RecordsOnDisk coordinates;            // and of the coordinate file
  std::array<ClassTally, 6> classes{};  // indexed by CodeClass
  std::vector<CodeTally> commonCodes;   // the ten most common, most entries first, then by code
  Extent extent;                        // of the positions the entries hold
  std::uint64_t damagedEntries = 0;     // entries whose records are not held for a fault
  NodeFileState nodes;
  std::vector<Finding> findings;        // in the order of the report
};

inline constexpr std::size_t kCommonCodes = 10;

// `threads`: how many parts of the work may run at once, each on files of
// its own; 0 for as many as suit the data base and the machine. The survey
// is the same whatever the number. The data base is open for reading alone.
Survey surveyDataBase(DataBase& dataBase, WorkProgress& progress, unsigned threads = 0);

}  // namespace kestrel::survey
