// The command-line tools of the program: `kestrel info`, `kestrel check` and
// `kestrel draw`, run when the program is given arguments.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kestrel::cli {

inline constexpr int kToolFailed = 2;  // a command line refused, or a data base that cannot be opened

// Runs the tool the arguments name (arguments[0] is the program's name),
// writing to `out` and reporting to `err`; a progress line goes to `err`
// when `errIsTerminal`. Gives the exit status.
int runTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool errIsTerminal);

// The same on standard output and standard error.
int runTool(int argc, char** argv);

}  // namespace kestrel::cli
