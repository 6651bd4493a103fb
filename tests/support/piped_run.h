// The built program run in script form in the current directory, its answers
// coming through a pipe held by the test, its transcript and standard error
// written to transcript.txt and errors.txt: for runs that are signalled or
// fed while they read.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace kestrel::test {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

class PipedRun {
 public:
  PipedRun() {
    int answers[2];
    if (::pipe(answers) != 0) throw std::runtime_error("pipe");
    child_ = ::fork();
    if (child_ < 0) throw std::runtime_error("fork");
    if (child_ == 0) {
      ::dup2(answers[0], STDIN_FILENO);
      ::close(answers[0]);
      ::close(answers[1]);
      std::freopen("transcript.txt", "w", stdout);
      std::freopen("errors.txt", "w", stderr);
      ::execl(KESTREL_BINARY, KESTREL_BINARY, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(answers[0]);
    input_ = answers[1];
  }
  ~PipedRun() {
    stopFeeding();
    if (input_ >= 0) ::close(input_);
    if (child_ > 0 && !status_) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
  }

  // True when the pipe took the whole text.
  bool send(const std::string& text) const {
    return ::write(input_, text.data(), text.size()) == ssize_t(text.size());
  }
  // Sends `byte` without pause and without a line end until the test ends
  // or the program stops reading; `sent` counts the bytes taken by the pipe.
  void feedEndlessly(char byte) {
    std::signal(SIGPIPE, SIG_IGN);
    // The thread writes without blocking and waits for room in the pipe a
    // little at a time, so that it sees the end of the test even while the
    // program does not read.
    ::fcntl(input_, F_SETFL, ::fcntl(input_, F_GETFL) | O_NONBLOCK);
    feeder_ = std::thread([this, byte, fd = input_] {
      const std::string chunk(65536, byte);
      while (!stop_) {
        pollfd room{fd, POLLOUT, 0};
        if (::poll(&room, 1, 50) <= 0) continue;
        ssize_t written = ::write(fd, chunk.data(), chunk.size());
        if (written < 0 && errno == EAGAIN) continue;
        if (written <= 0) break;
        sent_ += std::size_t(written);
      }
    });
  }
  std::size_t sent() const { return sent_; }

  bool waitForTranscript(const std::string& text) const {
    auto deadline = steady_clock::now() + std::chrono::seconds(20);
    while (readText("transcript.txt").find(text) == std::string::npos) {
      if (steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
  }
  // The most memory the program has held so far, in KiB.
  long peakMemoryKiB() const {
    std::ifstream status("/proc/" + std::to_string(child_) + "/status");
    std::string field;
    while (status >> field) {
      if (field == "VmHWM:") {
        long kib = 0;
        status >> kib;
        return kib;
      }
    }
    return -1;
  }
  void signal(int number) const { ::kill(child_, number); }
  // The exit status when the program ended within `limit`.
  std::optional<int> exitWithin(milliseconds limit) {
    auto deadline = steady_clock::now() + limit;
    int raw = 0;
    while (::waitpid(child_, &raw, WNOHANG) == 0) {
      if (steady_clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(milliseconds(2));
    }
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return status_;
  }

 private:
  void stopFeeding() {
    stop_ = true;
    if (feeder_.joinable()) feeder_.join();
    std::signal(SIGPIPE, SIG_DFL);
  }

  pid_t child_ = -1;
  int input_ = -1;
  std::optional<int> status_;
  std::thread feeder_;
  std::atomic<bool> stop_ = false;
  std::atomic<std::size_t> sent_ = 0;
};

}  // namespace kestrel::test
