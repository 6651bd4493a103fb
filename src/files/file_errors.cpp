/*
 * Sorts errno values into the numbers of the report with one switch for opens and one for
 * transfers, since the same errno can mean different things: EINVAL is a bad name at an open but a
 * device error in a transfer.
 */
#include "files/file_errors.h"

#include <sys/stat.h>

#include <cerrno>

#include "errors/run_error.h"

namespace kestrel {

namespace {

bool directoryExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int nameErrorNumber(const std::string& path) {
  return path.find('\0') != std::string::npos ? kBadFileName : 0;
}

int openErrorNumber(int error, const std::string& path) {
  switch (error) {
    case ENOENT: {
      // ENOENT does not say which part is missing, so the parent is looked up: for "a/b" without a
      // directory "a" the path is at fault, not the file.
      std::size_t slash = path.rfind('/');
      if (slash != std::string::npos && slash > 0 && !directoryExists(path.substr(0, slash))) return kPathNotFound;
      return kFileNotFound;
    }
    case ENOTDIR: return kPathNotFound;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return kBadFileName;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return kPermissionDenied;
    case EISDIR:
    case ENXIO: return kPathFileAccessError;
    default: return kFileNotFound;
  }
}

int transferErrorNumber(int error) {
  switch (error) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case EBADF: return kPermissionDenied;
    default: return kDeviceIOError;
  }
}

}  // namespace kestrel
