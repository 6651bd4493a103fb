/*
 * Runs a console over plain streams: keys come from a file descriptor through a buffer, and what
 * the screen shows reaches a stdio stream through the transcript, its listener. Waiting for a key
 * flushes that stream first, so a prompt is out before the read can block.
 */
#include "textio/console/script_console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "textio/errors/interrupt.h"
#include "textio/errors/run_error.h"

namespace kestrel {

ScriptConsole::ScriptConsole(int inputFd, std::FILE* output)
    : inputFd_(inputFd),
      output_(output),
      transcript_(screen_, [this](std::string_view text) { std::fwrite(text.data(), 1, text.size(), output_); }) {
  screen_.setListener(&transcript_);
}

// Detaches the listener first, so the screen holds no pointer to a transcript about to be
// destroyed.
ScriptConsole::~ScriptConsole() {
  screen_.setListener(nullptr);
  std::fflush(output_);
}

bool ScriptConsole::fill() {
  if (taken_ < buffer_.size()) return true;
  if (ended_) return false;
  char chunk[4096];
  for (;;) {
    ssize_t got = ::read(inputFd_, chunk, sizeof chunk);
    if (got > 0) {
      buffer_.assign(chunk, static_cast<std::size_t>(got));
      taken_ = 0;
      return true;
    }
    if (got < 0 && errno == EINTR) {
      // Ctrl-C or SIGTERM while waiting for input ends the run.
      checkInterrupt();
      continue;
    }
    // A failed read other than EINTR counts as the end of input too, and ended_ keeps later calls
    // from reading again.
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
  if (byte == '\r') {
    // CR LF counts as one Enter. fill() is needed because the CR may be the last byte of one chunk
    // and its LF the first of the next.
    if (fill() && buffer_[taken_] == '\n') ++taken_;
    return kKeyEnter;
  }
  if (byte == '\n') return kKeyEnter;
  if (byte == 127) return kKeyBackspace;
  return byte;
}

void ScriptConsole::pauseForKey(std::chrono::milliseconds limit) {
  // Ends at once when input is waiting or has ended; consumes nothing.
  if (taken_ < buffer_.size() || ended_) return;
  pollfd waiting{inputFd_, POLLIN, 0};
  ::poll(&waiting, 1, static_cast<int>(limit.count()));
}

void ScriptConsole::present() { std::fflush(output_); }

}  // namespace kestrel
