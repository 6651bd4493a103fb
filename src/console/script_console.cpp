#include "console/script_console.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "errors/interrupt.h"
#include "errors/run_error.h"

namespace kestrel {

// The transcript of a long run comes in millions of small pieces (trim's
// counts on row 25): they go into a large buffer, without taking the
// stream's lock for each, since this console alone writes the stream.
ScriptConsole::ScriptConsole(int inputFd, std::FILE* output)
    : inputFd_(inputFd),
      output_(output),
      transcript_(screen_, [this](std::string_view text) { fwrite_unlocked(text.data(), 1, text.size(), output_); }) {
  std::setvbuf(output_, nullptr, _IOFBF, kOutputBuffer);
  screen_.setListener(&transcript_);
}

ScriptConsole::~ScriptConsole() {
  screen_.setListener(nullptr);
  std::fflush(output_);
}

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// How long a wait for input lasts before it looks at the interrupt flag again;
// it also closes the gap between a look at the flag and a wait that follows.
constexpr auto kInterruptPoll = milliseconds(100);

int keyOfByte(unsigned char byte) {
  if (byte == '\r' || byte == '\n') return kKeyEnter;
  if (byte == 127) return kKeyBackspace;
  return byte;
}

// The bytes a full line still heeds: its end and a deletion.
bool changesFullLine(char byte) {
  int key = keyOfByte(static_cast<unsigned char>(byte));
  return key == kKeyEnter || key == kKeyBackspace;
}

// True when input is waiting, has ended or cannot be polled (the read then
// tells which); false after `limit` or a signal.
bool inputWaiting(int fd, milliseconds limit) {
  pollfd waiting{fd, POLLIN, 0};
  int ready = ::poll(&waiting, 1, static_cast<int>(limit.count()));
  return ready > 0 || (ready < 0 && errno != EINTR);
}

}  // namespace

bool ScriptConsole::fill() {
  if (taken_ < buffer_.size()) return true;
  if (ended_) return false;
  char chunk[4096];
  for (;;) {
    checkInterrupt();
    if (!inputWaiting(inputFd_, kInterruptPoll)) continue;
    ssize_t got = ::read(inputFd_, chunk, sizeof chunk);
    if (got > 0) {
      buffer_.assign(chunk, static_cast<std::size_t>(got));
      taken_ = 0;
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    ended_ = true;
    return false;
  }
}

int ScriptConsole::nextByte() {
  if (!fill()) return -1;
  return static_cast<unsigned char>(buffer_[taken_++]);
}

int ScriptConsole::readKey() {
  present();
  int byte = nextByte();
  if (byte < 0) raiseError(kKeyboardInputEnded);
  if (byte == '\r' && fill() && buffer_[taken_] == '\n') ++taken_;
  return keyOfByte(static_cast<unsigned char>(byte));
}

int ScriptConsole::readLineKey(std::size_t keysTaken) {
  // A last line without its line end is an answer like any other.
  if (keysTaken > 0 && !fill()) return kKeyEnter;
  return readKey();
}

void ScriptConsole::dropKeysOfFullLine() {
  while (fill()) {
    auto stop = std::find_if(buffer_.begin() + static_cast<std::ptrdiff_t>(taken_), buffer_.end(), changesFullLine);
    taken_ = static_cast<std::size_t>(stop - buffer_.begin());
    if (stop != buffer_.end()) return;
  }
}

void ScriptConsole::pauseForKey(milliseconds limit) {
  // Ends at once when input is waiting or has ended; consumes nothing.
  if (taken_ < buffer_.size() || ended_) return;
  present();
  auto deadline = steady_clock::now() + limit;
  for (;;) {
    checkInterrupt();
    auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
    if (left <= milliseconds(0) || inputWaiting(inputFd_, std::min(left, kInterruptPoll))) return;
  }
}

void ScriptConsole::present() { std::fflush(output_); }

}  // namespace kestrel
