/*
 * Turns float record numbers into checked integers and opens random-access files under a number of
 * the table.
 */
#include "textio/files/random_file.h"

#include <cmath>

#include "textio/errors/run_error.h"

namespace kestrel {

namespace {
constexpr double kLargestRecordNumber = 2147483647.0;  // record numbers are 32-bit
}

std::optional<std::uint32_t> roundedRecordNumberIfValid(float recordNumber) {
  // In the default rounding mode ties go to even: 2.5 gives 2, while 0.5 gives 0 and is refused.
  double rounded = std::nearbyint(double(recordNumber));
  // Negating the range test also refuses NaN, which fails both comparisons.
  if (!(rounded >= 1.0 && rounded <= kLargestRecordNumber)) return std::nullopt;
  return static_cast<std::uint32_t>(rounded);
}

std::uint32_t roundedRecordNumber(float recordNumber) {
  std::optional<std::uint32_t> number = roundedRecordNumberIfValid(recordNumber);
  if (!number) raiseError(kBadRecordNumber);
  return *number;
}

void RandomFile::close() {
  // Emptying file_ first makes a second close() do nothing, even after flush() has raised.
  std::shared_ptr<BlockFile> file = std::move(file_);
  if (file) file->flush();
}

RandomFile& openRandomFile(FileTable& table, int number, const std::string& name, std::size_t recordLength,
                           FileAccess access) {
  table.checkFree(number);
  table.install(number, std::make_unique<RandomFile>(table.blockFiles().open(name, access), recordLength));
  return table.as<RandomFile>(number);
}

}  // namespace kestrel
