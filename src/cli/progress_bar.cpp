#include "cli/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kestrel::cli {

namespace {

constexpr int kBarWidth = 24;
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);

std::string shortCount(double value) {
  char text[32];
  if (value >= 1e9) {
    std::snprintf(text, sizeof text, "%.1fG", value / 1e9);
  } else if (value >= 1e6) {
    std::snprintf(text, sizeof text, "%.1fM", value / 1e6);
  } else if (value >= 1e4) {
    std::snprintf(text, sizeof text, "%.0fk", value / 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.0f", value);
  }
  return text;
}

std::string clockTime(double seconds) {
  long whole = std::lround(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

}  // namespace

ProgressBar::ProgressBar(LineSink* terminal, std::string label, std::string unit)
    : terminal_(terminal), label_(std::move(label)), unit_(std::move(unit)) {
  if (terminal_) terminal_->setBeforeLine([this] { clearHeld(); });
}

ProgressBar::~ProgressBar() {
  clear();
  if (terminal_) terminal_->setBeforeLine({});
}

std::string ProgressBar::text(const std::string& label, const std::string& unit, double done, double total,
                              double seconds) {
  double share = total > 0 ? std::min(1.0, std::max(0.0, done / total)) : 1.0;
  int filled = static_cast<int>(share * kBarWidth);
  std::string bar = label + " [" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] ";
  char percent[16];
  std::snprintf(percent, sizeof percent, "%3.0f%% ", 100.0 * share);
  bar += percent + shortCount(done) + "/" + shortCount(total) + " " + unit;
  if (seconds > 0 && done > 0) {
    double rate = done / seconds;
    bar += ", " + shortCount(rate) + "/s";
    if (total > done) bar += ", " + clockTime((total - done) / rate) + " left";
  }
  return bar;
}

void ProgressBar::update(double done, double total) {
  if (!terminal_) return;
  auto now = std::chrono::steady_clock::now();
  if (now.time_since_epoch().count() < nextDraw_.load(std::memory_order_relaxed)) return;
  nextDraw_.store((now + kRedrawEvery).time_since_epoch().count(), std::memory_order_relaxed);
  double seconds = std::chrono::duration<double>(now - started_).count();
  std::string line = text(label_, unit_, done, total, seconds);
  std::lock_guard<std::mutex> guard(terminal_->lock());
  std::size_t wipe = shown_ > line.size() ? shown_ - line.size() : 0;
  terminal_->stream() << '\r' << line << std::string(wipe, ' ') << std::flush;
  shown_ = line.size();
}

void ProgressBar::update(const char* stage, double done, double total) {
  if (!terminal_) return;
  if (stage != stage_) {
    stage_ = stage;
    unit_ = stage;
    started_ = std::chrono::steady_clock::now();
    nextDraw_.store(0, std::memory_order_relaxed);
  }
  update(done, total);
}

void ProgressBar::clear() {
  if (!terminal_) return;
  std::lock_guard<std::mutex> guard(terminal_->lock());
  clearHeld();
}

void ProgressBar::putLine(std::ostream& stream, const std::string& line) {
  if (!terminal_) {
    stream << line << '\n' << std::flush;
    return;
  }
  std::lock_guard<std::mutex> guard(terminal_->lock());
  clearHeld();
  stream << line << '\n' << std::flush;
}

void ProgressBar::clearHeld() {
  if (shown_ == 0) return;
  terminal_->stream() << '\r' << std::string(shown_, ' ') << '\r' << std::flush;
  shown_ = 0;
}

}  // namespace kestrel::cli
