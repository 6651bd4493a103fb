// Trim: writes what of an input data base lies within each border of a
// border data base to one output data base, cutting line-work where it
// crosses the border.
#pragma once

#include <memory>
#include <vector>

#include "database/data_base_files.h"
#include "database/node_file.h"
#include "database/record_routines.h"
#include "database/operation_report.h"
#include "errors/stop_token.h"

namespace kestrel {

struct TrimWork;

class Trim {
 public:
  // Reads the input's header, title and corners and writes the output's,
  // with no entries yet.
  Trim(const DataBaseFiles& input, const DataBaseFiles& output, OperationReport& report);
  ~Trim();
  Trim(const Trim&) = delete;
  Trim& operator=(const Trim&) = delete;

  // Trims the whole input against every border of `borders` in turn, then
  // writes the output's header again.
  void trimOn(const DataBaseFiles& borders, StopToken stop);
  // trimOn with every entry through the record routines, one after the
  // other: what the trimming in runs must match.
  void trimOnRecordByRecord(const DataBaseFiles& borders);
  // The node table of the entries written, once trimOn is done.
  std::vector<NodeRecord> nodeTable() const;
  float entryCount() const;

 private:
  DataBaseHead head_;
  std::unique_ptr<TrimWork> work_;  // the work arrays live as long as the trim
};

}  // namespace kestrel
