/*
 * Rounds and checks record numbers given as singles, and closes a random file.
 */
#include "files/random_file.h"

#include <cmath>

#include "errors/message_number.h"
#include "errors/run_error.h"

namespace kestrel {

namespace {
constexpr double kLargestRecordNumber = 2147483647.0;  // record numbers are 32-bit
}

std::optional<std::uint32_t> roundedRecordNumberIfValid(float recordNumber) {
  double rounded = std::nearbyint(double(recordNumber));
  // The range test is negated so that NaN, which fails every comparison, is refused too. 0.5
  // rounds to 0 and is refused; 1.5 gives 2.
  if (!(rounded >= 1.0 && rounded <= kLargestRecordNumber)) return std::nullopt;
  return static_cast<std::uint32_t>(rounded);
}

std::uint32_t roundedRecordNumber(float recordNumber) {
  std::optional<std::uint32_t> number = roundedRecordNumberIfValid(recordNumber);
  if (!number) raiseError(kBadRecordNumber);
  return *number;
}

std::uint32_t RandomFile::roundedRecordNumberIn(float recordNumber) const {
  std::optional<std::uint32_t> number = roundedRecordNumberIfValid(recordNumber);
  if (!number) raiseDamage(kBadRecordNumber, {file_->path(), "record " + messageNumber(recordNumber)}, "no such record");
  return *number;
}

void RandomFile::close() {
  // Moving the pointer out first leaves this object closed even when the flush raises, and a
  // second close does nothing.
  std::shared_ptr<BlockFile> file = std::move(file_);
  if (file) file->flush();
}

}  // namespace kestrel
