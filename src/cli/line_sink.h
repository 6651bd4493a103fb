// Whole lines written to a stream from several threads, never mixed with
// one another; a progress bar on the same terminal is taken away first.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>

namespace kestrel::cli {

class LineSink {
 public:
  // Lines go out one by one where `eachAtOnce` (a terminal, which shows
  // them as they come), else gathered and written a block at a time: a run
  // may warn of hundreds of thousands of entries.
  LineSink(std::ostream& stream, bool eachAtOnce) : stream_(stream), eachAtOnce_(eachAtOnce) {}
  ~LineSink() { flush(); }
  LineSink(const LineSink&) = delete;
  LineSink& operator=(const LineSink&) = delete;

  void line(const std::string& text) {
    std::lock_guard<std::mutex> guard(lock_);
    pending_ += text;
    pending_ += '\n';
    if (eachAtOnce_ || pending_.size() >= kBlock) writePending();
  }
  void flush() {
    std::lock_guard<std::mutex> guard(lock_);
    writePending();
  }
  // Runs before lines are written, with the sink's lock held (a bar clears itself).
  void setBeforeLine(std::function<void()> beforeLine) { beforeLine_ = std::move(beforeLine); }
  std::mutex& lock() { return lock_; }
  std::ostream& stream() { return stream_; }

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  void writePending() {
    if (pending_.empty()) return;
    if (beforeLine_) beforeLine_();
    stream_ << pending_ << std::flush;
    pending_.clear();
  }

  std::ostream& stream_;
  bool eachAtOnce_;
  std::string pending_;
  std::mutex lock_;
  std::function<void()> beforeLine_;
};

}  // namespace kestrel::cli
