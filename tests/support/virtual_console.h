// An in-process console for tests: the test types keys ahead, the program
// reads them, and the 25 x 80 cells, the cursor and a transcript stay readable.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "textio/console/console.h"
#include "textio/console/transcript.h"

namespace kestrel {

class VirtualConsole : public Console {
 public:
  VirtualConsole();
  ~VirtualConsole() override;

  // Each byte becomes a key; '\n' is Enter.
  void type(std::string_view keys);
  void typeKey(int key) { keys_.push_back(key); }
  std::size_t keysLeft() const { return keys_.size(); }

  int readKey() override;
  void pauseForKey(std::chrono::milliseconds limit) override;
  void discardTypeahead() override { keys_.clear(); }

  // Row text with its trailing blanks removed.
  std::string row(int row) const;
  const std::string& transcript() const { return transcript_; }
  int pauses() const { return pauses_; }

 private:
  std::deque<int> keys_;
  std::string transcript_;
  Transcript recorder_;
  int pauses_ = 0;
};

// Installs a virtual console for the life of a test and removes it after.
class ScopedVirtualConsole {
 public:
  ScopedVirtualConsole() { setConsole(&console_); }
  ~ScopedVirtualConsole() { setConsole(nullptr); }
  VirtualConsole& operator*() { return console_; }
  VirtualConsole* operator->() { return &console_; }

 private:
  VirtualConsole console_;
};

}  // namespace kestrel
