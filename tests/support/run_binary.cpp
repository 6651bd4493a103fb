/*
 * Runs the program through the shell with its three streams tied to numbered scratch files, then
 * reads the two outputs back and removes all three.
 */
#include "support/run_binary.h"

#include <sys/wait.h>

#include <cstdlib>

#include "support/temp_dir.h"

namespace kestrel::test {

ScriptRun runScript(const std::string& answers, const std::string& prefix) {
  static int counter = 0;
  std::string stem = ".script-" + std::to_string(++counter);
  writeText(stem + ".in", answers);
  std::string command = prefix + " \"" KESTREL_BINARY "\" < " + stem + ".in > " + stem + ".out 2> " + stem + ".err";
  // The command sits in single quotes, so prefix must contain none.
  int raw = std::system(("/bin/sh -c '" + command + "'").c_str());
  ScriptRun run;
  // -1 marks a shell that did not exit normally.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.transcript = readText(stem + ".out");
  run.errors = readText(stem + ".err");
  std::remove((stem + ".in").c_str());
  std::remove((stem + ".out").c_str());
  std::remove((stem + ".err").c_str());
  return run;
}

}  // namespace kestrel::test
