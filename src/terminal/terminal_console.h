// The console of an interactive run: ncurses draws the 25 x 80 screen model at
// the top left of the terminal, and the keys come raw.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "console/console.h"

namespace kestrel {

class TerminalConsole : public Console, private ScreenListener {
 public:
  // Takes over the terminal; prints a one-line message on standard error and
  // returns null when the terminal is smaller than 80 x 25 or cannot be driven.
  static std::unique_ptr<TerminalConsole> start();
  ~TerminalConsole() override;  // restores the terminal

  // Both wake every tenth of a second to raise kInterrupted after Ctrl-C or
  // SIGTERM, and raise kKeyboardInputEnded when the terminal has hung up.
  int readKey() override;
  void pauseForKey(std::chrono::milliseconds limit) override;
  void discardTypeahead() override;
  void present() override;

 private:
  TerminalConsole();

  // ScreenListener: during long work the terminal is brought up to date at
  // most once per redraw interval, so printing costs the work next to nothing.
  void onText(std::string_view) override { noteChange(); }
  void onLineEnd() override { noteChange(); }
  void onCursorMoved() override { noteChange(); }
  void onEachAt(int, int, std::span<const std::string_view>) override { noteChange(); }
  void noteChange();

  // Tells the terminal the cells and cursor that differ from what it shows.
  void draw();
  void repaintAll();  // after a resize, when the terminal may show anything
  // The next key within `wait`, if any; a resize is no key.
  std::optional<int> nextKey(std::chrono::milliseconds wait);

  Screen::Cells drawn_;  // the cells as last given to ncurses
  int drawnRow_ = 0;     // the cursor as last given to ncurses
  int drawnColumn_ = 0;
  std::int64_t lastDrawMs_ = 0;  // when draw() last ran, by a monotonic clock
  std::optional<int> lookahead_;  // the key that ended a pause, still unread
};

}  // namespace kestrel
