/*
 * Holds a pointer to the run's console, which it does not own and which must be set before
 * console() is called, and edits a line by drawing, presenting and reading keys until Enter.
 */
#include "console/console.h"

#include "console/line_editor.h"
#include "errors/run_error.h"

namespace kestrel {

namespace {
Console* current = nullptr;
}

Console& console() {
  if (current == nullptr) raiseError(kDeviceIOError, "no console");
  return *current;
}

void setConsole(Console* console) { current = console; }

std::string Console::editLine() {
  LineEditor editor(screen_);
  for (std::size_t keysTaken = 0;; ++keysTaken) {
    editor.draw();
    present();
    if (editor.ignoresText()) dropKeysOfFullLine();
    if (editor.handleKey(readLineKey(keysTaken))) break;
  }
  return editor.finish();
}

}  // namespace kestrel
