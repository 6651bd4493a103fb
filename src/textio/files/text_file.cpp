/*
 * Reads and writes sequential text files through one buffer, which holds bytes read ahead in input
 * mode and bytes waiting to be written in the other modes. refill() replaces the buffer once its
 * bytes are taken, and put() empties it through flush() when it reaches 64 KB. Output is complete
 * only after close(), since the destructor releases the descriptor without writing what is left.
 */
#include "textio/files/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "textio/files/file_errors.h"
#include "textio/errors/interrupt.h"
#include "textio/errors/run_error.h"

namespace kestrel {

namespace {

constexpr std::size_t kTextBufferSize = 64 * 1024;
constexpr char kCtrlZ = 26;

int openForMode(const std::string& name, TextMode mode) {
  switch (mode) {
    case TextMode::kInput: return ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    case TextMode::kOutput: return ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    case TextMode::kAppend: return ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  }
  return -1;
}

// 0 with an open descriptor in `fd`, or the error number of the refusal.
int openChecked(const std::string& name, TextMode mode, int& fd) {
  if (name.empty()) return kBadFileNameOrNumber;
  if (int bad = nameErrorNumber(name)) return bad;
  fd = openForMode(name, mode);
  if (fd < 0) return openErrorNumber(errno, name);
  struct stat info {};
  // Opening a directory for reading succeeds, so it is refused here; fd returns to -1 so that
  // probeReadable does not close it a second time.
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    fd = -1;
    return kPathFileAccessError;
  }
  return 0;
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0) {
      if (errno == EINTR) continue;
      raiseError(transferErrorNumber(errno));
    }
    // A write may accept only part of the bytes, so the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
}

}  // namespace

TextFile::~TextFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool TextFile::refill() {
  if (ended_ || mode_ != TextMode::kInput) return false;
  // Checked once per block, so a long read ends between blocks after Ctrl-C.
  checkInterrupt();
  buffer_.resize(kTextBufferSize);
  for (;;) {
    ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) raiseError(transferErrorNumber(errno));
    buffer_.resize(static_cast<std::size_t>(got));
    break;
  }
  at_ = 0;
  // Bytes from the first Ctrl-Z on are dropped: a block of "AB", Ctrl-Z, "CD" leaves "AB", and
  // ended_ makes the next refill return false.
  if (std::size_t z = buffer_.find(kCtrlZ); z != std::string::npos) {
    buffer_.resize(z);
    ended_ = true;
  }
  // A read of zero bytes, or a Ctrl-Z at the start of the block, leaves nothing to take.
  if (buffer_.empty()) ended_ = true;
  return !buffer_.empty();
}

void TextFile::put(std::string_view text) {
  if (mode_ == TextMode::kInput) raiseError(kBadFileNameOrNumber);
  buffer_.append(text);
  column_ += static_cast<int>(text.size());
  if (buffer_.size() >= kTextBufferSize) flush();
}

void TextFile::lineEnd() {
  put("\r\n");
  // Must follow put(), which has just counted CR and LF as two columns.
  column_ = 1;
}

void TextFile::flush() {
  if (mode_ == TextMode::kInput || buffer_.empty()) return;
  // The buffer keeps its room for the next lines; bytes that could not be
  // written are dropped, so closing after a failure does not try them again.
  try {
    writeAll(fd_, buffer_);
  } catch (const RunError&) {
    buffer_.clear();
    throw;
  }
  buffer_.clear();
}

void TextFile::close() {
  // If this raises, fd_ is still set and the destructor closes it.
  flush();
  int fd = fd_;
  // Cleared before the descriptor is closed, so a failure raised below cannot lead to a second
  // close.
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0 && mode_ != TextMode::kInput) raiseError(transferErrorNumber(errno));
}

TextFile& openTextFile(FileTable& table, int number, const std::string& name, TextMode mode) {
  // Comes before the open, since kOutput would already have emptied the file when a number in use
  // is refused.
  table.checkFree(number);
  int fd = -1;
  if (int error = openChecked(name, mode, fd)) raiseError(error);
  table.install(number, std::make_unique<TextFile>(fd, mode));
  return table.as<TextFile>(number);
}

int probeReadable(const std::string& name) {
  int fd = -1;
  int error = openChecked(name, TextMode::kInput, fd);
  if (fd >= 0) ::close(fd);
  return error;
}

}  // namespace kestrel
