// Runs the built program in script form in the current directory:
// kestrel < answers > transcript, with its exit status and standard error.
#pragma once

#include <string>

namespace kestrel::test {

struct ScriptRun {
  int status = -1;
  std::string transcript;
  std::string errors;
};

// `prefix` runs before the program in the same shell, e.g. "ulimit -f 1;".
ScriptRun runScript(const std::string& answers, const std::string& prefix = "");

}  // namespace kestrel::test
