/*
 * Checks that a picture's output is not one of its inputs, then opens, locks and empties it and
 * takes cairo's bytes. The check has to come before a PictureFile is made, which already empties
 * the file. A failed write is remembered and raised by close(); the destructor closes without
 * reporting.
 */
#include "picture/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "errors/run_error.h"
#include "files/file_errors.h"
#include "files/file_opening.h"

namespace kestrel::picture {

namespace {

[[noreturn]] void cannotWrite(const std::string& path, int number, const std::string& why = {}) {
  raiseFileError(number, {path}, why);
}

}  // namespace

void refuseInputAsOutput(const std::string& output, const std::vector<std::string>& inputs) {
  struct stat written {};
  if (::stat(output.c_str(), &written) != 0) return;
  for (const std::string& input : inputs) {
    struct stat read {};
    // Device and inode together identify a file, so links and other spellings of the path are
    // caught.
    if (::stat(input.c_str(), &read) == 0 && read.st_dev == written.st_dev && read.st_ino == written.st_ino) {
      raiseFileError(kFileAlreadyOpen, ErrorReason::kOther, {output},
                     "it is " + input + ", which the picture is drawn from");
    }
  }
}

PictureFile::PictureFile(const std::string& path) : path_(path) {
  // Opened without O_TRUNC, so a file another run is writing keeps its bytes until the lock is
  // held.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    cannotWrite(path, openErrorNumber(errno, path));
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return;  // a device keeps no bytes to empty
  if (lockForWriting(fd_) != 0) {
    ::close(fd_);
    // The destructor does not run when a constructor throws, hence the closing by hand.
    fd_ = -1;
    cannotWrite(path, kPermissionDenied, "another run is writing it");
  }
  if (int failure = emptyOpenFile(fd_)) {
    int number = transferErrorNumber(failure);
    ::close(fd_);
    fd_ = -1;
    cannotWrite(path, number);
  }
}

PictureFile::~PictureFile() {
  if (fd_ >= 0) ::close(fd_);
}

cairo_status_t PictureFile::write(void* closure, const unsigned char* data, unsigned int length) {
  auto& file = *static_cast<PictureFile*>(closure);
  while (length > 0 && !file.failed_) {
    ssize_t done = ::write(file.fd_, data, length);
    if (done < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno, so it gets a fixed number.
    if (done <= 0) {
      file.failed_ = true;
      file.failure_ = done < 0 ? transferErrorNumber(errno) : kDeviceIOError;
      break;
    }
    data += done;
    length -= static_cast<unsigned int>(done);
  }
  return file.failed_ ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_SUCCESS;
}

void PictureFile::close() {
  int fd = fd_;
  // Cleared before anything can raise, so the destructor does not close the descriptor again.
  fd_ = -1;
  if (::close(fd) != 0 && !failed_) {
    failed_ = true;
    failure_ = transferErrorNumber(errno);
  }
  if (failed_) cannotWrite(path_, failure_);
}

}  // namespace kestrel::picture
