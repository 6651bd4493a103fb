/*
 * Feeds the program keys typed ahead and gathers its transcript from what the screen reports. The
 * recorder listens to the screen from construction until the destructor body, before any member
 * goes.
 */
#include "support/virtual_console.h"

#include "errors/run_error.h"

namespace kestrel::test {

void TypedKeysConsole::type(std::string_view keys) {
  // By way of unsigned char, so bytes above 127 do not become negative keys.
  for (char c : keys) keys_.push_back(c == '\n' ? int{kKeyEnter} : int{static_cast<unsigned char>(c)});
}

int TypedKeysConsole::readKey() {
  if (keys_.empty()) raiseError(kKeyboardInputEnded);
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

VirtualConsole::VirtualConsole()
    : recorder_(screen_, [this](std::string_view text) { transcript_ += text; }) {
  screen_.setListener(&recorder_);
}

VirtualConsole::~VirtualConsole() { screen_.setListener(nullptr); }

std::string VirtualConsole::row(int row) const {
  std::string text = screen_.rowText(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace kestrel::test
