// Rotate: a copy of a data base, record for record, with every corner,
// position and node turned about the origin, clockwise for a positive angle.
#pragma once

#include <vector>

#include "database/data_base_files.h"
#include "database/node_file.h"
#include "database/record_routines.h"
#include "database/operation_report.h"
#include "errors/stop_token.h"

namespace kestrel {

// One sine and one cosine serve the whole run, so that a node and a line end
// that are equal before the turn are equal after it.
struct Turn {
  float sine = 0;
  float cosine = 1;
};
Turn turnOf(float degrees);

class Rotation {
 public:
  // Reads the input's header, title and corners.
  Rotation(const DataBaseFiles& input, const DataBaseFiles& output);

  // Writes the output: the header with the corners turned by `degrees`,
  // then every entry with its positions turned, each to the records it has
  // in the input; the entry numbers told before each entry.
  void turn(float degrees, OperationReport& report, StopToken stop);
  // The nodes of the input's node file turned as the positions were; the
  // node file keeps its nodeCount as it stands.
  void turnNodes(std::vector<NodeRecord>& nodes) const;
  float entryCount() const { return head_.header.entryCount; }

 private:
  const DataBaseFiles& input_;
  const DataBaseFiles& output_;
  DataBaseHead head_;
  Turn turn_;
};

}  // namespace kestrel
