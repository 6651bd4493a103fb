// The text console: the screen model plus a keyboard. Three backends stand
// behind this one interface, chosen once at start-up: a terminal (ncurses),
// a script (keys from standard input, transcript on standard output) and a
// virtual console for tests.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "console/screen.h"

namespace kestrel {

// Key codes: bytes 0-255 as typed, named keys above 255.
enum Key : int {
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyEnter = 13,
  kKeyLeft = 1000,
  kKeyRight,
  kKeyHome,
  kKeyEnd,
  kKeyDelete,
  kKeyInsert,
};

inline constexpr int kMaxLineLength = 255;

class Console {
 public:
  virtual ~Console() = default;

  Screen& screen() { return screen_; }

  // Waits for one key. At the end of scripted input it raises kKeyboardInputEnded.
  virtual int readKey() = 0;
  // The next key of a line being typed, `keysTaken` keys of it read already.
  // The script form ends a last line that lacks its line end as if Enter followed.
  virtual int readLineKey(std::size_t keysTaken) {
    (void)keysTaken;
    return readKey();
  }
  // Called while the line being typed is full, so that keys adding text would
  // be ignored: the script form reads and drops them in bulk, which keeps an
  // endless line as cheap as the input it comes from.
  virtual void dropKeysOfFullLine() {}
  // Ends when a key is waiting or `limit` has passed; the key stays unread.
  virtual void pauseForKey(std::chrono::milliseconds limit) = 0;
  // Throws away keys typed ahead (before the fatal-error report's key wait).
  virtual void discardTypeahead() {}
  // Brings the display up to date with the model (when input is awaited).
  virtual void present() {}
  // True when a person at a keyboard answers (the terminal form).
  virtual bool interactive() const { return false; }

  // Whole-line input with editing, echoed on the screen; no line end is printed.
  std::string editLine();

 protected:
  Screen screen_;
};

// The console of the run; set once at start-up (or by a test).
Console& console();
void setConsole(Console* console);

}  // namespace kestrel
