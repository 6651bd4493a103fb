/*
 * Opens, reads, lists and copies files for the data base code, whether they lie on the local disk
 * or on one of GDAL's virtual file systems. The path's prefix decides the way in: VirtualFile
 * holds either a descriptor or a GDAL handle, and its reads branch on which one is set. Failures
 * of either kind are raised as the same file errors, so callers need not know which was used.
 */
#include "gis/virtual_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <cpl_string.h>

#include "errors/run_error.h"
#include "files/file_errors.h"
#include "files/file_opening.h"
#include "files/positioned_read.h"

namespace kestrel::gis {

namespace {

// A refusal of VSIFOpenL as the file errors the data base library raises.
[[noreturn]] void refuseOpen(const std::string& path) {
  VSIStatBufL stat;
  if (VSIStatL(path.c_str(), &stat) == 0) {
    raiseFileError(VSI_ISDIR(stat.st_mode) ? kPathFileAccessError : kPermissionDenied, {path});
  }
  raiseFileError(kFileNotFound, {path});
}

struct CloseOnExit {
  VSILFILE* file;
  ~CloseOnExit() {
    if (file != nullptr) VSIFCloseL(file);
  }
};

}  // namespace

VirtualFile VirtualFile::openForReading(const std::string& path) {
  if (!isVirtualPath(path)) {
    int descriptor = openWithoutWaiting(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) raiseFileError(openErrorNumber(errno, path), {path});
    struct stat status;
    // The check is made on the open descriptor, so it concerns the very file that will be read;
    // folders, pipes and devices are refused.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
      ::close(descriptor);
      raiseFileError(kPathFileAccessError, {path});
    }
    return VirtualFile(path, nullptr, descriptor, std::uint64_t(status.st_size));
  }
  VSILFILE* file = VSIFOpenL(path.c_str(), "rb");
  if (file == nullptr) refuseOpen(path);
  if (VSIFSeekL(file, 0, SEEK_END) != 0) {
    VSIFCloseL(file);
    raiseFileError(kDeviceIOError, {path});
  }
  std::uint64_t size = VSIFTellL(file);
  return VirtualFile(path, file, -1, size);
}

VirtualFile::~VirtualFile() {
  if (file_ != nullptr) VSIFCloseL(file_);
  if (descriptor_ >= 0) ::close(descriptor_);
}

void VirtualFile::read(std::uint64_t offset, std::span<std::uint8_t> out) {
  // Testing the offset first keeps the unsigned subtraction from wrapping. With a size of 100, an
  // offset of 90 and 20 bytes asked for, inFile is 10 and the last 10 bytes become zeros.
  std::size_t inFile = offset >= size_ ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset));
  if (inFile > 0 && descriptor_ >= 0) {
    std::size_t done = 0;
    if (int failure = readAt(descriptor_, offset, out.data(), inFile, done)) {
      raiseFileError(transferErrorNumber(failure), {path_});
    }
    if (done < inFile) raiseFileError(kDeviceIOError, {path_});  // cut since it was opened
  } else if (inFile > 0 && file_ != nullptr) {
    if (VSIFSeekL(file_, offset, SEEK_SET) != 0 || VSIFReadL(out.data(), 1, inFile, file_) != inFile) {
      raiseFileError(kDeviceIOError, {path_});
    }
  }
  std::fill(out.begin() + std::ptrdiff_t(inFile), out.end(), std::uint8_t{0});
}

bool isVirtualFile(const std::string& path) {
  VSIStatBufL stat;
  return VSIStatExL(path.c_str(), &stat, VSI_STAT_EXISTS_FLAG | VSI_STAT_NATURE_FLAG) == 0 && VSI_ISREG(stat.st_mode);
}

FileLookup virtualFileLookup() {
  return {isVirtualFile, [](const std::string& folder) {
            std::vector<std::string> names;
            // The list takes over the names VSIReadDir allocated and frees them; a folder that
            // gives no list yields no names.
            CPLStringList listed(VSIReadDir(folder.c_str()));
            for (int i = 0; i < listed.size(); ++i) names.emplace_back(listed[i]);
            return names;
          }};
}

// Reading one archive member through several handles decompresses it again for
// each of them; only plain files of the file system are read so.
bool readsInParallel(const std::string& path) { return !isVirtualPath(path); }

bool isVirtualPath(const std::string& path) { return STARTS_WITH(path.c_str(), "/vsi"); }

void copyVirtualFile(const std::string& from, const std::string& to) {
  CloseOnExit in{VSIFOpenL(from.c_str(), "rb")};
  if (in.file == nullptr) refuseOpen(from);
  CloseOnExit out{VSIFOpenL(to.c_str(), "wb")};
  if (out.file == nullptr) refuseOpen(to);
  std::vector<std::uint8_t> block(1 << 20);
  while (true) {
    std::size_t got = VSIFReadL(block.data(), 1, block.size(), in.file);
    if (got > 0 && VSIFWriteL(block.data(), 1, got, out.file) != got) raiseFileError(kDiskFull, {to});
    // A full block means there may be more. A file of exactly 1 MiB takes a second read, which
    // gets 0 bytes and meets the end; a short read without the end is an error.
    if (got == block.size()) continue;
    if (!VSIFEofL(in.file)) raiseFileError(kDeviceIOError, {from});
    break;
  }
  VSILFILE* written = out.file;
  // The output is closed by hand because a failed write may show only then; clearing the field
  // first keeps the destructor from closing it twice.
  out.file = nullptr;
  if (VSIFCloseL(written) != 0) raiseFileError(kDiskFull, {to});
}

}  // namespace kestrel::gis
