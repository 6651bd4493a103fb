/*
 * Opens files without blocking, checks their kind, and takes or probes flock locks on them. A lock
 * belongs to the open file, so it lasts until the descriptor and its duplicates are closed.
 * Emptying by path joins these steps.
 */
#include "files/file_opening.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "errors/run_error.h"

namespace kestrel {

int kindErrorNumber(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return S_ISREG(info.st_mode) ? 0 : kPathFileAccessError;
}

int openWithoutWaiting(const std::string& path, int flags, mode_t mode) {
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

int lockForWriting(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Failures other than a lock held elsewhere also give 0, so 0 does not prove that the lock was
    // taken.
    return errno == EWOULDBLOCK ? kPermissionDenied : 0;
  }
  return 0;
}

int writerLockRefusal(const std::string& path) {
  if (kindErrorNumber(path) != 0) return 0;
  int fd = openWithoutWaiting(path, O_RDONLY);
  if (fd < 0) return 0;
  // A shared lock, which a descriptor for reading may take on every file
  // system, is refused exactly while a writer holds its exclusive one.
  int refusal = 0;
  while (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) refusal = kPermissionDenied;
    break;
  }
  ::close(fd);
  return refusal;
}

int emptyOpenFile(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size == 0) return 0;
  while (::ftruncate(fd, 0) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

void emptyIfPresent(const std::string& path) {
  if (kindErrorNumber(path) != 0) return;
  int fd = openWithoutWaiting(path, O_WRONLY);
  if (fd < 0) return;
  struct stat info {};
  // The kind is checked again on the descriptor, since the path may name another file by now. The
  // lock comes before the cut, so that a file being written by another run keeps its bytes.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && lockForWriting(fd) == 0) {
    [[maybe_unused]] int ignored = emptyOpenFile(fd);
  }
  ::close(fd);
}

}  // namespace kestrel
