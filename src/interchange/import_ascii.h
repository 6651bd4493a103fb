// Import: a data base made from an ASCII interchange file, read field by
// field, so that only the order of the numbers matters, not the layout of the
// lines. Entries are numbered from 1 and their positions packed from
// coordinate record 6 on.
#pragma once

#include <vector>

#include "database/data_base_files.h"
#include "database/node_file.h"
#include "database/record_routines.h"
#include "database/operation_report.h"
#include "errors/stop_token.h"
#include "text/text_file.h"

namespace kestrel {

// The title and the corners that an interchange file begins with.
struct FileHead {
  DataBaseTitle title;
  CornerPositions corners;
};
FileHead readFileHead(TextFile& file);

// How the entries are read: in runs of plain fields on several threads where
// the file allows it, or all field by field, as a file that cannot be mapped
// is read (what the reading in runs must match).
enum class EntryReading { kInRunsWherePossible, kFieldByField };

class AsciiImport {
 public:
  // Writes the output's header, title and corners from the file's head, with
  // no entries yet.
  AsciiImport(TextFile& file, const FileHead& head, const DataBaseFiles& output);

  // Every entry of the rest of the file, then the header again.
  void importEntries(StopToken stop, EntryReading reading = EntryReading::kInRunsWherePossible);
  // From now on the progress through the file, in bytes, is told to `report`.
  void tellProgressTo(OperationReport& report) { progress_ = &report; }
  // The node table of the entries written, once they are.
  std::vector<NodeRecord> nodeTable() const;
  float entryCount() const { return header_.entryCount; }

 private:
  TextFile& file_;
  FileHead head_;
  const DataBaseFiles& output_;
  IndexHeader header_;
  OperationReport* progress_ = nullptr;
};

}  // namespace kestrel
