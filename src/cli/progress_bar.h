// A progress bar for a command on a terminal: what is done of all, the rate
// and the time left, redrawn in place a few times a second at most; nothing
// where standard error is no terminal. Lines of the same sink take the bar
// away before they are written, and the next update draws it again.
#pragma once

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>

#include "cli/line_sink.h"
#include "survey/work_progress.h"

namespace kestrel::cli {

class ProgressBar final : public WorkProgress {
 public:
  // `terminal` null: no bar.
  ProgressBar(LineSink* terminal, std::string label, std::string unit);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // `done` of `total` units; from any thread, one at a time.
  void update(double done, double total);
  // The same, where the units change with the stage of the work: a new
  // stage starts its rate afresh.
  void update(const char* stage, double done, double total) override;
  void clear() override;
  // Writes `line` and a line end to `stream` with the bar taken away first,
  // so that a line on the same terminal does not run into the bar.
  void putLine(std::ostream& stream, const std::string& line);

  // The bar's text for these figures, for the tests.
  static std::string text(const std::string& label, const std::string& unit, double done, double total,
                          double seconds);

 private:
  void clearHeld();  // with the sink's lock held

  LineSink* terminal_;
  std::string label_;
  std::string unit_;
  const char* stage_ = nullptr;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::atomic<std::int64_t> nextDraw_{0};  // steady-clock ticks before which nothing is drawn
  std::size_t shown_ = 0;                  // characters on the line now
};

}  // namespace kestrel::cli
