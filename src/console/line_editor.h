// Ordinary editing of one typed line on the screen model: left, right, Home,
// End, Backspace, Delete, Insert (toggles overwrite), Tab to the next multiple
// of 8, at most 255 characters. The line is drawn from where the cursor stood
// when typing began, wrapping at column 80 and scrolling the window as needed.
#pragma once

#include <string>

#include "console/screen.h"

namespace kestrel {

class LineEditor {
 public:
  explicit LineEditor(Screen& screen);

  // Takes one key; true once Enter has been pressed.
  bool handleKey(int key);
  // The screen as it would show the line while typing goes on.
  void draw();
  // Puts the finished line on the screen through the ordinary print path,
  // so that listeners (the transcript) see it as typed.
  std::string finish();

  const std::string& text() const { return text_; }
  // True when typing a character would change nothing: the line holds its
  // 255 characters and no overwriting is under way.
  bool ignoresText() const;

 private:
  void insertText(const std::string& text);

  Screen& screen_;
  Screen::Cells before_;  // the screen when typing began
  int startRow_;          // where the line's first character goes
  int startColumn_;
  std::string text_;      // the line as typed so far
  std::size_t cursor_ = 0;  // index in text_ of the editing cursor
  bool overwrite_ = false;  // Insert toggles between inserting and overwriting
};

}  // namespace kestrel
