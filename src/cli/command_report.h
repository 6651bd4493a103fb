// What an operation tells, as a command tells it: each warning once, as a
// line on standard error naming the input and the entry, counted by kind;
// the entry the run has reached, for the message of a failure; and the
// progress bar.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/line_sink.h"
#include "cli/progress_bar.h"
#include "database/operation_report.h"

namespace kestrel::cli {

class CommandReport : public OperationReport {
 public:
  // Warnings go to `warnings` prefixed by `prefix` ("kestrel trim: HARBOUR");
  // progress to `bar`, where there is one, out of `total` units.
  CommandReport(LineSink& warnings, std::string prefix, ProgressBar* bar);
  void setTotal(double total) { total_ = total; }

  void entryNumber(float k) override;
  void entryNumbers(std::uint32_t first, std::uint32_t last, bool heedStop) override;
  void placeEntryNumber() override {}
  void trimming(float k) override;
  void trimmed(float, bool) override {}
  void polygonNotTrimmed(float k) override;
  void progress(double done, double total) override;

  // Export: `count` numbers did not fit their fields.
  void unfitNumbers(std::uint64_t count, const std::string& file);

  // The input entry the run was at, where the operation tells it.
  std::optional<float> entryReached() const;
  std::map<std::string, std::uint64_t> warnings() const;

 private:
  void warn(std::string_view kind, std::string_view text);

  LineSink& sink_;
  std::string prefix_;
  ProgressBar* bar_;
  double total_ = 0;
  std::atomic<float> reached_{0};  // 0: none told
  double passesDone_ = 0;          // trim: the entries of the passes over the input before this one
  mutable std::mutex lock_;
  std::map<std::string, std::uint64_t, std::less<>> warnings_;
  std::vector<bool> polygonsWarned_;  // by entry number
};

}  // namespace kestrel::cli
