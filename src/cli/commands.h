// The commands of the program beside the tools: `kestrel select`, `export`,
// `import`, `trim`, `rotate`, `fragment` and `text`, each an operation of
// the menu run on files named on the command line.
#pragma once

#include <memory>
#include <ostream>

namespace CLI {
class App;
}

namespace kestrel::cli {

class Commands {
 public:
  // Adds the commands to `app` as its subcommands.
  explicit Commands(CLI::App& app);
  ~Commands();
  Commands(const Commands&) = delete;
  Commands& operator=(const Commands&) = delete;

  // Whether the command line parsed named one of them.
  bool chosen() const;
  // Runs it, its counts to `out`, its warnings and problems to `err` (a
  // progress bar too where `errIsTerminal`), stopping when the program is
  // interrupted; gives the exit status (exit_status.h).
  int run(std::ostream& out, std::ostream& err, bool errIsTerminal);

  struct Options;  // what the command line gave

 private:
  std::unique_ptr<Options> options_;
};

}  // namespace kestrel::cli
