// What every fuzz target does once per process: work in a scratch directory
// of its own, so the files the runs write never land anywhere else.
#pragma once

namespace kestrel::fuzz {

// Makes the paths among the arguments (corpus directories, files to run,
// path-valued flags such as -artifact_prefix=) absolute, since the fuzzer
// uses them after the move, then moves into a new directory under TMPDIR.
void enterScratchDirectory(int* argc, char*** argv);

}  // namespace kestrel::fuzz
