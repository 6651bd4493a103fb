/*
 * Gathers partial preads into one result without moving the descriptor's file position.
 */
#include "files/positioned_read.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace kestrel {

int readAt(int fd, std::uint64_t offset, std::uint8_t* to, std::size_t length, std::size_t& done) {
  done = 0;
  while (done < length) {
    ssize_t n = ::pread(fd, to + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // The end of the file is no error: callers compare done with length.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace kestrel
