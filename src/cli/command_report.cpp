#include "cli/command_report.h"

#include <algorithm>

#include "errors/message_number.h"

namespace kestrel::cli {

CommandReport::CommandReport(LineSink& warnings, std::string prefix, ProgressBar* bar)
    : sink_(warnings), prefix_(std::move(prefix)), bar_(bar) {}

void CommandReport::entryNumber(float k) {
  reached_.store(k, std::memory_order_relaxed);
  if (bar_) bar_->update(k - 1, total_);
}

void CommandReport::entryNumbers(std::uint32_t, std::uint32_t last, bool) {
  reached_.store(float(last), std::memory_order_relaxed);
  if (bar_) bar_->update(double(last) - 1, total_);
}

// Trim goes through the input once for each border: the passes before
// this one count as done.
// Only the writing thread tells, so a plain load and store serve, where an
// exchange would cost a locked instruction for every entry.
void CommandReport::trimming(float k) {
  float before = reached_.load(std::memory_order_relaxed);
  reached_.store(k, std::memory_order_relaxed);
  if (k <= before) passesDone_ += double(before);
  if (bar_) bar_->update(passesDone_ + k - 1, total_);
}

void CommandReport::polygonNotTrimmed(float k) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto entry = std::size_t(k);
    if (entry >= polygonsWarned_.size()) polygonsWarned_.resize(std::max(entry + 1, 2 * polygonsWarned_.size()));
    if (polygonsWarned_[entry]) return;  // met again on the next border
    polygonsWarned_[entry] = true;
  }
  std::string text = "entry ";
  text += messageNumber(k);
  text += ": a polygon, not carried: CANNOT TRIM 400 POLYGONS";
  warn("polygonNotTrimmed", text);
}

void CommandReport::progress(double done, double total) {
  if (bar_) bar_->update(done, total);
}

void CommandReport::unfitNumbers(std::uint64_t count, const std::string& file) {
  if (count == 0) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    warnings_[std::string("unfitNumbers")] += count - 1;  // warn() counts one
  }
  warn("unfitNumbers", std::to_string(count) +
                           (count == 1 ? " number did not fit its field and stands" : " numbers did not fit their fields and stand") +
                           " in the % form in " + file + ", which cannot be imported back");
}

std::optional<float> CommandReport::entryReached() const {
  float k = reached_.load(std::memory_order_relaxed);
  if (k == 0) return std::nullopt;
  return k;
}

std::map<std::string, std::uint64_t> CommandReport::warnings() const {
  std::lock_guard<std::mutex> guard(lock_);
  return {warnings_.begin(), warnings_.end()};
}

// A trim may warn of hundreds of thousands of entries: the line is made in
// one piece, and the kind looked up without making a string of it.
void CommandReport::warn(std::string_view kind, std::string_view text) {
  static constexpr std::string_view kWarning = ": warning: ";
  std::string line;
  line.reserve(prefix_.size() + kWarning.size() + text.size());
  line.append(prefix_).append(kWarning).append(text);
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto counted = warnings_.find(kind);
    if (counted == warnings_.end()) counted = warnings_.emplace(std::string(kind), 0).first;
    ++counted->second;
  }
  sink_.line(line);
}

}  // namespace kestrel::cli
