// Export: the title, the corners and the entries of chosen codes of a data
// base, each with all its positions, written to an ASCII interchange file.
#pragma once

#include <cstdint>

#include "database/data_base_files.h"
#include "database/record_routines.h"
#include "database/operation_report.h"
#include "errors/stop_token.h"
#include "text/text_file.h"

namespace kestrel {

// What an export has written: entry lines, position lines, and the numbers
// that did not fit their fields, written in the "%" form (a file holding
// one cannot be imported back).
struct ExportCounts {
  std::uint64_t entries = 0;
  std::uint64_t positions = 0;
  std::uint64_t unfitNumbers = 0;
};

class AsciiExport {
 public:
  // Reads the input's header, title and corners.
  explicit AsciiExport(const DataBaseFiles& input);

  // The title line and the four corner lines.
  void writeHead(TextFile& file);
  // The entries of `code`, every entry in use for a negative code, each with
  // its positions, in entry order.
  void exportCode(TextFile& file, float code, StopToken stop);
  // From now on the progress of each pass is told to `report`.
  void tellProgressTo(OperationReport& report) { progress_ = &report; }
  const ExportCounts& written() const { return written_; }
  float entryCount() const { return head_.header.entryCount; }

 private:
  const DataBaseFiles& input_;
  DataBaseHead head_;
  ExportCounts written_;
  OperationReport* progress_ = nullptr;
};

}  // namespace kestrel
