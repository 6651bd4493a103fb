/*
 * Opens record files under a file number, turns single-precision record numbers into 32-bit ones,
 * and flushes on close.
 */
#include "database/random_file.h"

#include <cmath>

#include "textio/run_error.h"

namespace kestrel {

namespace {
constexpr double kLargestRecordNumber = 2147483647.0;  // record numbers are 32-bit
}

std::uint32_t roundedRecordNumber(float recordNumber) {
  double rounded = std::nearbyint(double(recordNumber));
  // Written negated so that NaN fails too; with the default rounding, ties go to even, so 0.5
  // becomes 0 and is refused while 1.5 becomes 2.
  if (!(rounded >= 1.0 && rounded <= kLargestRecordNumber)) raiseError(kBadRecordNumber);
  return static_cast<std::uint32_t>(rounded);
}

void RandomFile::close() {
  // Emptied before the flush, so a second close does nothing, even after a flush that raised.
  std::shared_ptr<BlockFile> file = std::move(file_);
  if (file) file->flush();
}

void openRandomFile(int number, const std::string& name, std::size_t recordLength) {
  // Comes first, so a number in use is refused before the file is opened.
  checkFileNumberFree(number);
  installFile(number, std::make_unique<RandomFile>(BlockFile::open(name), recordLength));
}

RandomFile& randomFile(int number) { return openFileAs<RandomFile>(number); }

}  // namespace kestrel
