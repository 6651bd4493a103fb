// Runs under a file size limit: writes past it fail with EFBIG, which the
// program reports as Disk full.
#pragma once

#include <sys/resource.h>

#include <csignal>

#include "support/raised_error.h"

namespace kestrel::test {

// The number of the error the action raised under a limit of `limit` bytes
// (0: none); 0 when it returned.
template <class Action>
int withSizeLimit(rlim_t limit, Action&& action) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit limited = old;
  if (limit != 0) limited.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &limited);
  int error = raisedError(action);
  setrlimit(RLIMIT_FSIZE, &old);
  return error;
}

}  // namespace kestrel::test
