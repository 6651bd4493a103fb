#include "cli/output_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "errors/run_error.h"
#include "files/file_opening.h"

namespace kestrel::cli {

namespace {

int lockWaiting(int fd) {
  int outcome;
  do {
    outcome = ::flock(fd, LOCK_EX);
  } while (outcome != 0 && errno == EINTR);
  return outcome;
}

}  // namespace

OutputLock::OutputLock(const std::string& folder, const std::vector<std::string>& replaced) {
  try {
    int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
      held_.push_back(directory);
      lockWaiting(directory);  // a file system without locks still renames
    }
    for (const std::string& path : replaced) {
      int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
      if (fd < 0) continue;
      held_.push_back(fd);
      if (int refusal = lockForWriting(fd)) raiseError(refusal, "cannot replace " + path + ": another run is writing it");
    }
  } catch (...) {
    for (int fd : held_) ::close(fd);
    throw;
  }
}

OutputLock::~OutputLock() {
  for (int fd : held_) ::close(fd);
}

}  // namespace kestrel::cli
