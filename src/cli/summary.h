// What a command tells of each run: a line of counts on standard output, a
// line naming the error on standard error, or one JSON object for all.
#pragma once

#include <string>
#include <vector>

#include "cli/job.h"

namespace kestrel::cli {

// "HARBOUR -> ROADS: 4 entries of 11, 17 positions, 6 nodes".
std::string countsLine(Verb verb, const JobResult& result);
// "kestrel select: HARBOUR -> ROADS: Disk full (error 61), in input entry 7;
// ROADS not written" for a failure, the refusal's own message for a refusal.
std::string problemLine(Verb verb, const JobResult& result);

// One object: the run's own for a single run, else the status and every run
// under "results".
std::string jsonSummary(Verb verb, const std::vector<JobResult>& results, bool single, int status);

}  // namespace kestrel::cli
