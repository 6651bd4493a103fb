// The one place where a command locks an output while it puts it in place:
// an exclusive advisory lock (flock) on the output's folder, so that two
// commands putting data bases of the same name in place cannot interleave
// their renames, and the writer's lock (files/file_opening.h) on
// every file the output replaces, so that an output still being written by
// another run holding its lock is not replaced under it. The locks go with
// the object.
#pragma once

#include <string>
#include <vector>

namespace kestrel::cli {

class OutputLock {
 public:
  // Waits for the folder's lock; the files' locks are tried once, and a
  // file locked by another run raises Permission denied naming it. Files
  // that do not exist are passed over.
  OutputLock(const std::string& folder, const std::vector<std::string>& replaced);
  ~OutputLock();
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;

 private:
  std::vector<int> held_;  // descriptors holding a lock
};

}  // namespace kestrel::cli
