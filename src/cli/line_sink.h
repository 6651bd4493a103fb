// Whole lines written to a stream from several threads: each line goes out
// at once, never mixed with another, and a progress bar on the same
// terminal is taken away first.
#pragma once

#include <functional>
#include <mutex>
#include <ostream>
#include <string>

namespace kestrel::cli {

class LineSink {
 public:
  explicit LineSink(std::ostream& stream) : stream_(stream) {}
  void line(const std::string& text) {
    std::lock_guard<std::mutex> guard(lock_);
    if (beforeLine_) beforeLine_();
    stream_ << text << '\n' << std::flush;
  }
  // Runs before each line, with the sink's lock held (a bar clears itself).
  void setBeforeLine(std::function<void()> beforeLine) { beforeLine_ = std::move(beforeLine); }
  std::mutex& lock() { return lock_; }
  std::ostream& stream() { return stream_; }

 private:
  std::ostream& stream_;
  std::mutex lock_;
  std::function<void()> beforeLine_;
};

}  // namespace kestrel::cli
