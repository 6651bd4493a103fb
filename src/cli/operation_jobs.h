// The operations as commands run them: each opens its inputs, stages its
// output, calls the operation in the order its menu choice does (so that
// the files written are the menu's, byte for byte), and puts the output in
// place once it is whole.
#pragma once

#include "cli/command_report.h"
#include "cli/job.h"
#include "errors/stop_token.h"

namespace kestrel::cli {

// Where a job stands: what it raises while preparing (opening inputs,
// refusing outputs) is a refusal, what it raises while working a failure.
enum class JobPhase { kPreparing, kWorking };

struct JobContext {
  const OperationChoices& choices;
  const OutputRules& rules;  // the inputs' files are added by each job
  CommandReport& report;
  StopToken stop;
  JobPhase phase = JobPhase::kPreparing;
};

// Runs the job, filling in the result's counts; raises what the operation raises.
void runOperation(const Job& job, JobContext& context, JobResult& result);

}  // namespace kestrel::cli
