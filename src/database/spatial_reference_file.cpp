/*
 * Keeps the optional projection file in step with its data base by copying it whole through memory
 * or deleting it, and derives the name of the one beside a text file. Failures of opening,
 * reading, writing and removing are raised as file errors, while handles close themselves on every
 * way out.
 */
#include "database/spatial_reference_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "errors/run_error.h"
#include "files/file_errors.h"

namespace kestrel {

namespace {

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, CloseFile>;

FileHandle openOrRaise(const std::string& path, const char* mode) {
  FileHandle file(std::fopen(path.c_str(), mode));
  if (!file) raiseFileError(openErrorNumber(errno, path), {path});
  return file;
}

std::vector<char> readWhole(const std::string& path) {
  FileHandle file = openOrRaise(path, "rb");
  std::vector<char> bytes;
  char block[4096];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) bytes.insert(bytes.end(), block, block + got);
  // A count of 0 ends the loop at the end of the file and on a failed read alike; only ferror
  // tells them apart.
  if (std::ferror(file.get())) raiseFileError(transferErrorNumber(errno), {path});
  return bytes;
}

void writeWhole(const std::string& path, const std::vector<char>& bytes) {
  FileHandle file = openOrRaise(path, "wb");
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  // Kept now, since the close below may change errno.
  int error = errno;
  // A close is the last write: its failure counts as much as any other.
  if (std::fclose(file.release()) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) raiseFileError(transferErrorNumber(error), {path});
}

}  // namespace

void carrySpatialReference(const DataBasePaths& input, const DataBasePaths& output) {
  std::string target = output.projection.empty() ? newDataBasePaths(output.index).projection : output.projection;
  if (input.projection.empty()) {
    // A target that does not exist sets no error here, so having nothing to remove counts as
    // success.
    std::error_code error;
    std::filesystem::remove(target, error);
    if (error) raiseFileError(kPermissionDenied, {target}, error.message());
    return;
  }
  // The read finishes before "wb" empties the target, so a failed read leaves the old file whole.
  writeWhole(target, readWhole(input.projection));
}

std::string spatialReferenceBesideText(const std::string& textPath, bool existing) {
  // Only the last extension is replaced: "roads.v2.txt" gives "roads.v2.PRJ".
  std::string path = std::filesystem::path(textPath).replace_extension(kProjectionExtension).string();
  std::error_code error;
  if (existing && !std::filesystem::is_regular_file(path, error)) return {};
  return path;
}

}  // namespace kestrel
