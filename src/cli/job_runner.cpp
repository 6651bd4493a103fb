#include "cli/job_runner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <new>

#include "cli/command_report.h"
#include "cli/exit_status.h"
#include "cli/operation_jobs.h"
#include "cli/progress_bar.h"
#include "cli/summary.h"
#include "database/parallel_work.h"
#include "errors/run_error.h"

namespace kestrel::cli {

namespace {

std::string progressLabel(const CommandRun& run) {
  std::string label = std::string(verbName(run.choices.verb)) + " ";
  return label + (run.jobs.front().input.empty() ? run.choices.texts : run.jobs.front().input);
}

const char* unitOf(Verb verb) { return verb == Verb::kImport ? "bytes" : "entries"; }

void noteFailure(JobResult& result, int status, int number, std::string message) {
  result.status = status;
  result.errorNumber = number;
  result.message = std::move(message);
}

// What a failed run says of its error: the report's message, or where the
// raiser gave words of its own for a failure of no file, those ("Overflow in
// border entry 2"). After the output is in place only its spatial reference
// file can fail: that file is named.
std::string failureText(const RunError& error, bool placed) {
  if (placed) return error.description();
  if (error.place().file.empty() && !error.detail().empty()) return error.detail();
  return error.message();
}

// Tells what came of a run as soon as it ends.
class Outcomes {
 public:
  Outcomes(const CommandRun& run, std::ostream& out, LineSink& err) : run_(run), out_(out), err_(err) {}
  // `bar`: the bar of several runs, which the counts must not run into.
  void tell(const JobResult& result, ProgressBar* bar = nullptr) {
    if (result.status != kExitDone) err_.line(problemLine(run_.choices.verb, result));
    if (run_.json || result.status != kExitDone) return;
    std::lock_guard<std::mutex> guard(lock_);
    std::string counts = countsLine(run_.choices.verb, result);
    if (bar) {
      bar->putLine(out_, counts);
    } else {
      out_ << counts << '\n' << std::flush;
    }
  }

 private:
  const CommandRun& run_;
  std::ostream& out_;
  LineSink& err_;
  std::mutex lock_;
};

// Takes the jobs not yet taken, one after the other, until there are none.
void workThrough(std::atomic<std::size_t>& next, std::atomic<std::size_t>& finished, ProgressBar& bar,
                 std::vector<JobResult>& results, Outcomes& outcomes, const CommandRun& run, LineSink& err,
                 StopToken stop) {
  for (std::size_t i; (i = next.fetch_add(1)) < run.jobs.size();) {
    if (stop.requested()) {
      results[i].job = run.jobs[i];
      noteFailure(results[i], kExitInterrupted, kInterrupted, "interrupted before it began");
    } else {
      results[i] = runJob(run.jobs[i], run, err, nullptr, stop);
    }
    outcomes.tell(results[i], &bar);
    bar.update(double(finished.fetch_add(1) + 1), double(run.jobs.size()));
  }
}

}  // namespace

JobResult runJob(const Job& job, const CommandRun& run, LineSink& err, ProgressBar* bar, StopToken stop) {
  JobResult result;
  result.job = job;
  auto started = std::chrono::steady_clock::now();
  std::string prefix = std::string("kestrel ") + verbName(run.choices.verb) + ": " +
                       (job.input.empty() ? run.choices.texts : job.input);
  CommandReport report(err, prefix, bar);
  JobContext context{run.choices, run.rules, report, stop};
  try {
    runOperation(job, context, result);
  } catch (const RunError& error) {
    int status = error.number() == kInterrupted            ? kExitInterrupted
                 : context.phase == JobPhase::kPreparing ? kExitRefused
                                                          : kExitFailed;
    noteFailure(result, status, error.number(), failureText(error, result.placed));
    if (status == kExitFailed && !result.placed) result.entry = report.entryReached();
  } catch (const std::bad_alloc&) {
    noteFailure(result, kExitFailed, kOutOfMemory, std::string(errorMessage(kOutOfMemory)));
  }
  if (bar) bar->clear();
  result.warnings = report.warnings();
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return result;
}

int runJobs(const CommandRun& run, std::ostream& out, LineSink& err, bool errIsTerminal, StopToken stop) {
  std::vector<JobResult> results(run.jobs.size());
  Outcomes outcomes(run, out, err);
  bool single = run.jobs.size() == 1;
  if (single) {
    ProgressBar bar(errIsTerminal ? &err : nullptr, progressLabel(run), unitOf(run.choices.verb));
    results[0] = runJob(run.jobs[0], run, err, &bar, stop);
    outcomes.tell(results[0]);
  } else {
    ProgressBar bar(errIsTerminal ? &err : nullptr, verbName(run.choices.verb), "data bases");
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    // What a run raises beyond the errors it reports (a fault of the
    // program) is raised again here, once every thread has stopped.
    int parts = static_cast<int>(std::min<std::size_t>(std::size_t(std::max(run.threads, 1)), run.jobs.size()));
    runInParallel(parts, [&](int) {
      try {
        workThrough(next, finished, bar, results, outcomes, run, err, stop);
      } catch (...) {
        next.store(run.jobs.size());  // the others take no more
        throw;
      }
    });
  }
  int status = kExitDone;
  for (const JobResult& result : results) status = worstStatus(status, result.status);
  if (run.json) out << jsonSummary(run.choices.verb, results, single, status) << '\n' << std::flush;
  return status;
}

}  // namespace kestrel::cli
