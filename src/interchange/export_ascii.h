// Export: the title, the corners and the entries of chosen codes of a data
// base, each with all its positions, written to an ASCII interchange file.
#pragma once

#include "database/data_base_files.h"
#include "database/record_routines.h"
#include "errors/stop_token.h"
#include "text/text_file.h"

namespace kestrel {

class AsciiExport {
 public:
  // Reads the input's header, title and corners.
  explicit AsciiExport(const DataBaseFiles& input);

  // The title line and the four corner lines.
  void writeHead(TextFile& file) const;
  // The entries of `code`, every entry in use for a negative code, each with
  // its positions, in entry order.
  void exportCode(TextFile& file, float code, StopToken stop) const;

 private:
  const DataBaseFiles& input_;
  DataBaseHead head_;
};

}  // namespace kestrel
