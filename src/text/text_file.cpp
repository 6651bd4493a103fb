#include "text/text_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <deque>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "errors/run_error.h"
#include "files/file_errors.h"
#include "files/file_opening.h"

namespace kestrel {

namespace {

constexpr std::size_t kTextBufferSize = 64 * 1024;
constexpr char kCtrlZ = 26;

int openForMode(const std::string& name, TextMode mode) {
  switch (mode) {
    case TextMode::kInput: return openWithoutWaiting(name, O_RDONLY);
    // Emptied once the writer's lock is held, not by the open: a file that
    // another run is writing is refused untouched.
    case TextMode::kOutput: return ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    case TextMode::kAppend: return ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  }
  return -1;
}

// A file written is locked, and one written anew emptied, when it is a
// regular file: a device such as /dev/null takes no lock and keeps no bytes.
int lockAndEmpty(int fd, TextMode mode) {
  struct stat info {};
  if (mode == TextMode::kInput || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  if (int refusal = lockForWriting(fd)) return refusal;
  if (mode != TextMode::kOutput) return 0;
  if (int failure = emptyOpenFile(fd)) return transferErrorNumber(failure);
  return 0;
}

// 0 with an open descriptor in `fd`, or the error number of the refusal. A
// file to be read must be a regular file.
int openChecked(const std::string& name, TextMode mode, int& fd) {
  if (name.empty()) return kBadFileNameOrNumber;
  if (int bad = nameErrorNumber(name)) return bad;
  if (mode == TextMode::kInput) {
    if (int odd = kindErrorNumber(name)) return odd;
  }
  fd = openForMode(name, mode);
  if (fd < 0) return openErrorNumber(errno, name);
  struct stat info {};
  int refusal = 0;
  if (::fstat(fd, &info) == 0 && (S_ISDIR(info.st_mode) || (mode == TextMode::kInput && !S_ISREG(info.st_mode)))) {
    refusal = kPathFileAccessError;
  } else {
    refusal = lockAndEmpty(fd, mode);
  }
  if (refusal != 0) {
    ::close(fd);
    fd = -1;
  }
  return refusal;
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0) {
      if (errno == EINTR) continue;
      raiseError(transferErrorNumber(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
}

// The strings written one after the other, as writeAll of each in turn
// writes them, in as few system calls as the system takes them: a file
// written in larger pieces costs the system less a byte, and a write that
// fails part way leaves the same bytes on disk either way.
void writeAllOf(int fd, std::vector<std::string>& parts) {
  std::vector<iovec> pieces;
  for (std::string& part : parts) {
    if (!part.empty()) pieces.push_back({part.data(), part.size()});
  }
  std::size_t first = 0;
  while (first < pieces.size()) {
    int count = static_cast<int>(std::min<std::size_t>(pieces.size() - first, IOV_MAX));
    ssize_t done = ::writev(fd, pieces.data() + first, count);
    if (done < 0) {
      if (errno == EINTR) continue;
      raiseError(transferErrorNumber(errno));
    }
    auto left = static_cast<std::size_t>(done);
    while (first < pieces.size() && left >= pieces[first].iov_len) left -= pieces[first++].iov_len;
    if (left > 0) {
      pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + left;
      pieces[first].iov_len -= left;
    }
  }
}

}  // namespace

// The writes handed over and the thread that makes them.
struct TextFile::Behind {
  static constexpr std::size_t kMostWaiting = 16;  // writes of the buffer waiting at most
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::string> waiting;
  bool writing = false;
  bool ending = false;
  std::exception_ptr failure;  // what the first write that failed raised
  std::vector<std::string> spare;
  std::thread writer;
};

TextFile::TextFile(int fd, TextMode mode, StopToken stop) : fd_(fd), stop_(stop), mode_(mode) {}

TextFile::~TextFile() {
  if (behind_) {
    {
      std::lock_guard<std::mutex> guard(behind_->lock);
      behind_->ending = true;
    }
    behind_->changed.notify_all();
    behind_->writer.join();
  }
  if (mapping_) ::munmap(const_cast<char*>(mapping_), mappedLength_);
  if (fd_ >= 0) ::close(fd_);
}

void TextFile::continueAt(std::uint64_t offset) {
  ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET);
  nextRead_ = bufferStart_ = offset;
  buffer_.clear();
  at_ = 0;
  ended_ = false;
}

std::string_view TextFile::mappedText() {
  if (!mapping_ && mode_ == TextMode::kInput) {
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && info.st_size > 0) {
      void* mapped = ::mmap(nullptr, std::size_t(info.st_size), PROT_READ, MAP_SHARED, fd_, 0);
      if (mapped != MAP_FAILED) {
        mapping_ = static_cast<const char*>(mapped);
        mappedLength_ = std::size_t(info.st_size);
      }
    }
  }
  return {mapping_, mappedLength_};
}

void TextFile::startWritingBehind() {
  if (behind_ || mode_ == TextMode::kInput) return;
  behind_ = std::make_unique<Behind>();
  Behind& behind = *behind_;
  int fd = fd_;
  behind.writer = std::thread([&behind, fd] {
    std::unique_lock<std::mutex> guard(behind.lock);
    std::vector<std::string> taken;
    for (;;) {
      behind.changed.wait(guard, [&] { return behind.ending || !behind.waiting.empty(); });
      if (behind.waiting.empty()) return;
      // Every write waiting, in one go.
      while (!behind.waiting.empty()) {
        taken.push_back(std::move(behind.waiting.front()));
        behind.waiting.pop_front();
      }
      behind.writing = true;
      guard.unlock();
      behind.changed.notify_all();  // there is room for more meanwhile
      std::exception_ptr failed;
      try {
        writeAllOf(fd, taken);
      } catch (...) {
        failed = std::current_exception();  // raised on the thread that hands the writes over
      }
      guard.lock();
      behind.writing = false;
      for (std::string& bytes : taken) {
        bytes.clear();
        behind.spare.push_back(std::move(bytes));
      }
      taken.clear();
      if (failed) {
        behind.failure = failed;
        behind.waiting.clear();  // nothing after a failed write is written
      }
      behind.changed.notify_all();
    }
  });
}

void TextFile::raiseFailureBehind() {
  std::exception_ptr failure;
  {
    std::lock_guard<std::mutex> guard(behind_->lock);
    failure = behind_->failure;
  }
  if (!failure) return;
  buffer_.clear();
  std::rethrow_exception(failure);
}

void TextFile::finishWritingBehind() {
  if (!behind_) return;
  {
    std::unique_lock<std::mutex> guard(behind_->lock);
    behind_->changed.wait(guard, [&] { return behind_->waiting.empty() && !behind_->writing; });
  }
  std::unique_ptr<Behind> behind;
  {
    std::lock_guard<std::mutex> guard(behind_->lock);
    behind_->ending = true;
  }
  behind_->changed.notify_all();
  behind_->writer.join();
  behind = std::move(behind_);
  if (behind->failure) {
    buffer_.clear();
    std::rethrow_exception(behind->failure);
  }
}

// One write of the buffer's bytes: at once, or handed to the writer.
void TextFile::writeOut(std::string_view bytes) {
  if (!behind_) {
    writeAll(fd_, bytes);
    return;
  }
  std::string copy = roomBehind();
  copy.assign(bytes);
  handOver(std::move(copy));
}

// writeOut(buffer_), the buffer itself handed to the writer while writing
// behind, so that its bytes are not copied once more; it is left empty.
void TextFile::writeOutBuffer() {
  if (!behind_) {
    writeAll(fd_, buffer_);
    return;
  }
  std::string bytes = roomBehind();
  bytes.clear();
  bytes.swap(buffer_);
  handOver(std::move(bytes));
}

// Waits until the writer can take one more write; gives a string to fill,
// with room from an earlier write when there is one. Raises the failure of an
// earlier write.
std::string TextFile::roomBehind() {
  raiseFailureBehind();
  std::unique_lock<std::mutex> guard(behind_->lock);
  behind_->changed.wait(guard, [&] { return behind_->failure || behind_->waiting.size() < Behind::kMostWaiting; });
  if (behind_->failure) {
    guard.unlock();
    raiseFailureBehind();
  }
  std::string spare;
  if (!behind_->spare.empty()) {
    spare = std::move(behind_->spare.back());
    behind_->spare.pop_back();
  }
  return spare;
}

void TextFile::handOver(std::string bytes) {
  {
    std::lock_guard<std::mutex> guard(behind_->lock);
    behind_->waiting.push_back(std::move(bytes));
  }
  behind_->changed.notify_all();
}

bool TextFile::refill() {
  if (ended_ || mode_ != TextMode::kInput) return false;
  stop_.check();
  buffer_.resize(kTextBufferSize);
  for (;;) {
    ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) raiseError(transferErrorNumber(errno));
    buffer_.resize(static_cast<std::size_t>(got));
    break;
  }
  bufferStart_ = nextRead_;
  nextRead_ += buffer_.size();
  at_ = 0;
  if (std::size_t z = buffer_.find(kCtrlZ); z != std::string::npos) {
    buffer_.resize(z);
    ended_ = true;
  }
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
  column_ = 1;
}

void TextFile::flush() {
  if (mode_ == TextMode::kInput || buffer_.empty()) return;
  // The buffer keeps its room for the next lines; bytes that could not be
  // written are dropped, so closing after a failure does not try them again.
  try {
    writeOutBuffer();
  } catch (const RunError&) {
    buffer_.clear();
    throw;
  }
  buffer_.clear();
}

void TextFile::putLines(std::string_view text, std::span<const std::uint16_t> textLengths) {
  if (mode_ == TextMode::kInput) raiseError(kBadFileNameOrNumber);
  // put() writes the buffer out whenever it has reached kTextBufferSize,
  // after a line's text or after its CR LF; the bytes of `text` up to such a
  // point go out with what the buffer holds.
  std::size_t taken = 0;  // bytes of `text` already in the buffer or written
  std::size_t at = 0;     // end of the bytes of `text` gone through
  auto writeUpTo = [&](std::size_t end) {
    std::string_view part = text.substr(taken, end - taken);
    taken = end;
    if (buffer_.empty()) {
      writeOut(part);
      return;
    }
    buffer_.append(part);
    flush();
  };
  std::size_t held = buffer_.size();
  for (std::uint16_t length : textLengths) {
    at += length;
    held += length;
    if (held >= kTextBufferSize) {
      writeUpTo(at);
      held = 0;
    }
    at += 2;
    held += 2;
    if (held >= kTextBufferSize) {
      writeUpTo(at);
      held = 0;
    }
  }
  buffer_.append(text.substr(taken, at - taken));
  if (!textLengths.empty()) column_ = 1;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> TextFile::identity() const {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return std::nullopt;
  return std::pair{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
}

void TextFile::close() {
  flush();
  finishWritingBehind();
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0 && mode_ != TextMode::kInput) raiseError(transferErrorNumber(errno));
}

std::unique_ptr<TextFile> openTextFile(const std::string& name, TextMode mode, StopToken stop) {
  int fd = -1;
  if (int error = openChecked(name, mode, fd)) raiseError(error);
  return std::make_unique<TextFile>(fd, mode, stop);
}

int probeReadable(const std::string& name) {
  int fd = -1;
  int error = openChecked(name, TextMode::kInput, fd);
  if (fd >= 0) ::close(fd);
  return error;
}

std::string readWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) raiseFileError(openErrorNumber(errno, path), {path});
  std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) raiseFileError(kDeviceIOError, {path});
  return bytes;
}

}  // namespace kestrel
