// What every open of a file on disk does besides open(2): a reader refuses a
// name that is not a regular file at once (an open of a FIFO would wait for
// a writer for ever, a device would read without end), and a writer holds an
// exclusive advisory lock on the regular file it writes while it has it
// open, so that another run asking to write the same file meanwhile is
// refused. Readers take no lock and are never held up.
#pragma once

#include <sys/types.h>

#include <string>

namespace kestrel {

// Path/File access error (75) when `path` names a directory, a FIFO, a
// device or a socket; 0 for a regular file, and for a name that cannot be
// looked up (the open that follows says why).
int kindErrorNumber(const std::string& path);

// open(2) that never waits: a FIFO is opened with O_NONBLOCK, which is
// cleared again before the descriptor is handed back. -1 with errno set.
int openWithoutWaiting(const std::string& path, int flags, mode_t mode = 0666);

// Takes the writer's lock on an open regular file: 0, or Permission denied
// (70), the number for a file locked by another user, when another run
// holds it. A file system that keeps no locks gives 0.
int lockForWriting(int fd);

// Permission denied while another run holds the writer's lock on the file
// at `path`, else 0 (also when there is no such file).
int writerLockRefusal(const std::string& path);

// Cuts an open file to no bytes: 0, or the errno of the failure. A file
// that is empty already is left alone, since ext4 flushes at its close every
// file cut to nothing, which would cost a large new output the writing
// behind that it otherwise gets.
int emptyOpenFile(int fd);

// Cuts the regular file at `path`, when there is one that no other run is
// writing, to no bytes. Whatever stands in the way is left for the writes
// that follow to report.
void emptyIfPresent(const std::string& path);

}  // namespace kestrel
