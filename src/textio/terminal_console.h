// The console of an interactive run: ncurses draws the 25 x 80 screen model
// and the keys come raw.
#pragma once

#include <memory>

#include "textio/console.h"

namespace kestrel {

class TerminalConsole : public Console {
 public:
  // Takes over the terminal; prints a one-line message and returns null when
  // the terminal is smaller than 80 x 25.
  static std::unique_ptr<TerminalConsole> start();
  ~TerminalConsole() override;  // restores the terminal

  int readKey() override;
  void pauseForKey(std::chrono::milliseconds limit) override;
  void discardTypeahead() override;
  void present() override;

 private:
  TerminalConsole() = default;
};

}  // namespace kestrel
