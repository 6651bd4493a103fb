// One pass over a data base that gathers both what info shows and what check
// reports. It reads each entry once, each coordinate record in use once, and
// runs the node builder to compare the node file with what it would write,
// whatever the header and the entries claim: entries past the end of the
// index file and records past the end of the coordinate file are not read,
// and records that several entries claim are read for the first of them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "database/code_class.h"
#include "database/data_base.h"
#include "tools/code_counts.h"
#include "tools/findings.h"
#include "tools/progress.h"
#include "tools/read_only_data_base.h"

namespace kestrel::tools {

struct ClassTally {
  std::uint64_t entries = 0;
  std::uint64_t positions = 0;  // the positionCount of each entry that has one of 0 or more
};

struct Extent {
  bool empty = true;
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  void add(Position p);
};

struct NodeFileState {
  std::optional<std::uint64_t> bytes;     // none: no node file
  std::optional<std::int16_t> nodeCount;  // as record 1 holds it, when the file holds record 1
  bool asBuilt = false;                   // what the node builder would write for this data base
};

struct Survey {
  DataBaseHead head;
  std::uint64_t indexBytes = 0;
  std::uint64_t coordinateBytes = 0;
  std::array<ClassTally, 6> classes{};  // indexed by CodeClass
  std::vector<CodeTally> commonCodes;   // the ten most common, most entries first, then by code
  Extent extent;                        // of the positions of the entries
  NodeFileState nodes;
  std::vector<Finding> findings;        // in the order of the report
};

inline constexpr std::size_t kCommonCodes = 10;

// `threads`: how many parts of the work may run at once, each on files of
// its own; 0 for as many as suit the data base and the machine. The survey
// is the same whatever the number.
Survey surveyDataBase(ReadOnlyDataBase& dataBase, Progress& progress, unsigned threads = 0);

}  // namespace kestrel::tools
