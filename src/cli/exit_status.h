// The exit statuses of a command. Whatever is found wrong before the work
// starts (a command line, an input that cannot be opened, an output that may
// not be written) is a refusal; a failure is an error met while working.
#pragma once

#include <algorithm>

namespace kestrel::cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitRefused = 2;
inline constexpr int kExitInterrupted = 130;

// Of several runs, the status the whole command ends with: an interruption
// above a refusal above a failure above success.
inline int worstStatus(int a, int b) { return std::max(a, b); }

}  // namespace kestrel::cli
