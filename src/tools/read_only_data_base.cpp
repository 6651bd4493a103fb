/*
 * Opens a data base's files for reading alone, and refuses a path that is unfit before any block
 * file is made for it. The index and coordinate files must open for the object to exist; the node
 * file is opened on request.
 */
#include "tools/read_only_data_base.h"

#include <sys/stat.h>

#include "database/coordinate_file_format.h"
#include "database/index_file_format.h"
#include "database/node_file_format.h"
#include "errors/run_error.h"
#include "files/file_opening.h"
#include "text/text_file.h"

namespace kestrel::tools {

namespace {

// Raises the refusal of `path` with its name in the message, then opens it.
std::shared_ptr<BlockFile> openForReading(SharedBlockFiles& shared, const std::string& path) {
  if (int odd = kindErrorNumber(path)) {
    raiseError(odd, "cannot open " + path + ": not a regular file (a folder, a FIFO, a device or a socket)");
  }
  int refusal = probeReadable(path);
  struct stat info {};
  // A path that passed the probe must still be a regular file; an earlier refusal keeps its own
  // number.
  if (refusal == 0 && (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))) refusal = kPathFileAccessError;
  if (refusal != 0) raiseError(refusal, "cannot open " + path + ": " + std::string(errorMessage(refusal)));
  return shared.open(path, FileAccess::kReadOnly);
}

}  // namespace

std::optional<std::uint64_t> fileBytes(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return std::uint64_t(info.st_size);
}

// Members are initialised in the order the class declares them, so shared_ must stay declared
// before the two files opened through it. The index comes first: if both files are missing, the
// error names the index.
ReadOnlyDataBase::ReadOnlyDataBase(const DataBasePaths& paths)
    : paths_(paths),
      index_(openForReading(shared_, paths.index), kIndexRecordSize),
      coordinates_(openForReading(shared_, paths.coordinates), kCoordinateRecordSize) {
  indexBytes_ = fileBytes(paths.index).value_or(0);
  coordinateBytes_ = fileBytes(paths.coordinates).value_or(0);
}

std::optional<RandomFile> ReadOnlyDataBase::openNodes() {
  // Asks for existence first, so that an absent node file gives none where openForReading would
  // raise.
  if (!fileBytes(paths_.nodes)) return std::nullopt;
  return RandomFile(openForReading(shared_, paths_.nodes), kNodeRecordSize);
}

}  // namespace kestrel::tools
