// Fragment: copies the line and polygon entries of a data base, cut into
// pieces at every interior position that lies exactly on a node of the
// input's node file; the other entries are not carried.
#pragma once

#include <memory>
#include <vector>

#include "database/data_base_files.h"
#include "database/node_file.h"
#include "database/record_routines.h"
#include "database/operation_report.h"
#include "errors/stop_token.h"

namespace kestrel {

class Fragmenting {
 public:
  // Reads the input's header, title and corners and writes the output's,
  // with no entries yet.
  Fragmenting(const DataBaseFiles& input, const DataBaseFiles& output);
  ~Fragmenting();
  Fragmenting(const Fragmenting&) = delete;
  Fragmenting& operator=(const Fragmenting&) = delete;

  // Writes the pieces, cut at `inputNodes` (the nodes of the input's node
  // file), the header rewritten after each.
  void fragment(const std::vector<NodeRecord>& inputNodes, StopToken stop);
  // From now on the progress of the pieces is told to `report`.
  void tellProgressTo(OperationReport& report) { progress_ = &report; }
  // The node table of the pieces written, once the input is done with.
  std::vector<NodeRecord> nodeTable();
  float entryCount() const;

 private:
  struct Work;
  const DataBaseFiles& input_;
  DataBaseHead head_;
  std::unique_ptr<Work> work_;
  OperationReport* progress_ = nullptr;
};

}  // namespace kestrel
