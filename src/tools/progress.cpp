/*
 * Redraws the line over itself and remembers its length, so that a shorter line or clear() can
 * blank what was left.
 */
#include "tools/progress.h"

#include <cstdio>

namespace kestrel::tools {

void Progress::show(const char* stage, double done, double total) {
  auto now = std::chrono::steady_clock::now();
  if (now - last_ < std::chrono::milliseconds(200)) return;
  last_ = now;
  char text[160];
  int length = std::snprintf(text, sizeof text, "%s: %s %.0f of %.0f (%.0f%%)", label_.c_str(), stage, done, total,
                             total > 0 ? 100.0 * done / total : 100.0);
  // snprintf returns the length the full text needs, so a longer one is cut to the 159 characters
  // that fit.
  std::string line(text, length > 0 ? std::size_t(length) < sizeof text ? std::size_t(length) : sizeof text - 1 : 0);
  // Going from 30 characters to 26 takes four spaces.
  std::size_t wipe = shown_ > line.size() ? shown_ - line.size() : 0;
  *terminal_ << '\r' << line << std::string(wipe, ' ') << std::flush;
  shown_ = line.size();
}

void Progress::clear() {
  if (!terminal_ || shown_ == 0) return;
  *terminal_ << '\r' << std::string(shown_, ' ') << '\r' << std::flush;
  shown_ = 0;
}

}  // namespace kestrel::tools
