// A whole run of the program on the console already installed, and the one
// place where an error that ends the run is caught and reported.
#pragma once

namespace kestrel {

inline constexpr int kExitAfterChoice8 = 0;
inline constexpr int kExitAfterFatalError = 1;
inline constexpr int kExitAtEndOfKeyboardInput = 2;
inline constexpr int kExitInterrupted = 130;

// Returns the exit status of the run.
int runProgram();

}  // namespace kestrel
