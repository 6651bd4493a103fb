// What the menu's operations tell, shown as the menu shows it: rotate's entry
// numbers and trim's counts on row 25, trim's polygon message on row 24,
// outside the scrolling window.
#pragma once

#include <cstdint>
#include <string>

#include "database/operation_report.h"

namespace kestrel {

class ConsoleReport : public OperationReport {
 public:
  void entryNumber(float k) override;
  void entryNumbers(std::uint32_t first, std::uint32_t last, bool heedStop) override;
  void placeEntryNumber() override;
  void trimming(float k) override;
  void trimmed(float count, bool cutAtBorder) override;
  void polygonNotTrimmed(float k) override;

 private:
  std::string count_;  // the text of the count shown last
};

}  // namespace kestrel
