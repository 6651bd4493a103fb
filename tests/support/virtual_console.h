// In-process consoles for tests and fuzz runs: the caller types keys ahead and
// the program reads them. The virtual console also keeps the 25 x 80 cells,
// the cursor and a transcript readable; the typed-keys console keeps nothing
// of the screen but the model, so that a run printing a progress text for
// millions of entries costs no memory.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/transcript.h"

namespace kestrel::test {

class TypedKeysConsole : public Console {
 public:
  // Each byte becomes a key; '\n' is Enter.
  void type(std::string_view keys);
  void typeKey(int key) { keys_.push_back(key); }
  std::size_t keysLeft() const { return keys_.size(); }

  // At the end of the keys typed ahead: kKeyboardInputEnded, as at the end
  // of the answers of a scripted run.
  int readKey() override;
  void pauseForKey(std::chrono::milliseconds) override {}
  void discardTypeahead() override { keys_.clear(); }

 private:
  std::deque<int> keys_;
};

class VirtualConsole : public TypedKeysConsole {
 public:
  VirtualConsole();
  ~VirtualConsole() override;

  void pauseForKey(std::chrono::milliseconds) override { ++pauses_; }

  // Row text with its trailing blanks removed.
  std::string row(int row) const;
  const std::string& transcript() const { return transcript_; }
  int pauses() const { return pauses_; }

 private:
  std::string transcript_;
  Transcript recorder_;
  int pauses_ = 0;
};

// Installs a virtual console for the life of a test and removes it after.
class ScopedVirtualConsole {
 public:
  ScopedVirtualConsole() { setConsole(&console_); }
  ~ScopedVirtualConsole() { setConsole(nullptr); }
  ScopedVirtualConsole(const ScopedVirtualConsole&) = delete;
  ScopedVirtualConsole& operator=(const ScopedVirtualConsole&) = delete;
  VirtualConsole& operator*() { return console_; }
  VirtualConsole* operator->() { return &console_; }

 private:
  VirtualConsole console_;
};

}  // namespace kestrel::test
