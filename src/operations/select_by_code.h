// Select: copies the entries of chosen codes, with their positions, from an
// input data base into a new one, code by code as they are chosen, each in
// entry order, packed from coordinate record 6 on.
#pragma once

#include <memory>
#include <vector>

#include "database/data_base_files.h"
#include "database/node_ends.h"
#include "database/node_file.h"
#include "database/record_routines.h"
#include "database/operation_report.h"
#include "errors/stop_token.h"

namespace kestrel {

class HeldIndex;

class Selection {
 public:
  // Reads the input's header, title and corners.
  Selection(const DataBaseFiles& input, const DataBaseFiles& output, StopToken stop);
  ~Selection();
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

  // Appends the entries of `code`, every entry in use for a negative code.
  void select(float code);
  // From now on the progress of each pass is told to `report`.
  void tellProgressTo(OperationReport& report) { progress_ = &report; }
  // Writes the output's header with the input's title and corners.
  void writeHeader();
  // The node table of the entries written, once the header is written.
  std::vector<NodeRecord> nodeTable() const;
  float entryCount() const { return entryCount_; }

 private:
  const DataBaseFiles& input_;
  const DataBaseFiles& output_;
  StopToken stop_;
  DataBaseHead head_;
  float entryCount_ = 0;
  float lastUsedRecord_ = kLastHeadRecord;
  NodeEnds ends_;  // of the output's line-work, as far as they are in hand
  int positivePasses_ = 0;
  std::unique_ptr<HeldIndex> codes_;  // the input's index, once a pass has read it all
  OperationReport* progress_ = nullptr;
};

}  // namespace kestrel
