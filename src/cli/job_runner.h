// A command's runs, one a job, up to a number of them at once, each on a
// thread of its own: every run's outcome, its failure included, reaches the
// thread that waits for them, and a failure in one touches no other's
// output.
#pragma once

#include <ostream>
#include <vector>

#include "cli/job.h"
#include "cli/line_sink.h"
#include "cli/progress_bar.h"
#include "errors/stop_token.h"

namespace kestrel::cli {

struct CommandRun {
  OperationChoices choices;
  std::vector<Job> jobs;
  OutputRules rules;
  int threads = 1;  // runs at once
  bool json = false;
};

// Runs every job, writes the counts of each to `out` (or the JSON summary)
// and its problems and warnings to `err`, and gives the worst exit status.
// A progress bar goes to `err` where it is a terminal.
int runJobs(const CommandRun& run, std::ostream& out, LineSink& err, bool errIsTerminal, StopToken stop);

// One job on the calling thread, its failure caught into the result.
JobResult runJob(const Job& job, const CommandRun& run, LineSink& err, ProgressBar* bar, StopToken stop);

}  // namespace kestrel::cli
