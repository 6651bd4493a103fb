/*
 * Edits a line as a string and a cursor index, apart from the screen. Keys change that state
 * alone; draw() then rebuilds the display from the cells saved at construction, and finish()
 * restores those cells and prints the result once. The Screen is held by reference and must
 * outlive the editor.
 */
#include "console/line_editor.h"

#include "console/console.h"

namespace kestrel {

LineEditor::LineEditor(Screen& screen)
    : screen_(screen), before_(screen.cells()), startRow_(screen.row()), startColumn_(screen.column()) {}

// Overwriting past the last character turns into inserting. At 255 characters inserts are dropped,
// while overwriting within the line still works.
void LineEditor::insertText(const std::string& text) {
  for (char c : text) {
    if (overwrite_ && cursor_ < text_.size()) {
      text_[cursor_++] = c;
    } else if (text_.size() < static_cast<std::size_t>(kMaxLineLength)) {
      text_.insert(text_.begin() + static_cast<std::ptrdiff_t>(cursor_++), c);
    }
  }
}

bool LineEditor::ignoresText() const {
  return text_.size() >= static_cast<std::size_t>(kMaxLineLength) && !(overwrite_ && cursor_ < text_.size());
}

bool LineEditor::handleKey(int key) {
  switch (key) {
    case kKeyEnter: return true;
    case kKeyLeft: if (cursor_ > 0) --cursor_; break;
    case kKeyRight: if (cursor_ < text_.size()) ++cursor_; break;
    case kKeyHome: cursor_ = 0; break;
    case kKeyEnd: cursor_ = text_.size(); break;
    case kKeyInsert: overwrite_ = !overwrite_; break;
    case kKeyBackspace:
      if (cursor_ > 0) text_.erase(--cursor_, 1);
      break;
    case kKeyDelete:
      if (cursor_ < text_.size()) text_.erase(cursor_, 1);
      break;
    case kKeyTab: {
      // From index 5 this gives 3 blanks, from index 8 a full 8. Overwriting is switched off
      // meanwhile so that a tab pushes text along instead of erasing it.
      std::size_t blanks = 8 - cursor_ % 8;
      bool saved = overwrite_;
      overwrite_ = false;
      insertText(std::string(blanks, ' '));
      overwrite_ = saved;
      break;
    }
    default:
      if (key >= 32 && key <= 255 && key != 127) insertText(std::string(1, static_cast<char>(key)));
      break;
  }
  return false;
}

void LineEditor::draw() {
  // Replays the line onto the screen as it was when typing began; a line that
  // runs below the window scrolls it, and the start moves up with the text.
  screen_.restoreCells(before_);
  int row = startRow_;
  int column = startColumn_;
  int cursorRow = row, cursorColumn = column;
  // Runs one step past the text so that a cursor behind the last character gets a position too,
  // wrapped to the next row when column 80 is filled.
  for (std::size_t i = 0; i <= text_.size(); ++i) {
    if (column > kScreenColumns) {
      column = 1;
      if (row < kWindowRows) {
        ++row;
      } else {
        screen_.scrollWindow();
        // A cursor position already noted moves up with the scrolled text: with 100 characters
        // from row 24, column 1, a cursor at index 10 ends on row 23.
        --cursorRow;
        row = kWindowRows;
      }
    }
    if (i == cursor_) { cursorRow = row; cursorColumn = column; }
    if (i == text_.size()) break;
    screen_.setCell(row, column, text_[i]);
    ++column;
  }
  screen_.placeCursor(cursorRow < 1 ? 1 : cursorRow, cursorColumn);
}

std::string LineEditor::finish() {
  // Undoes the wrapping and scrolling of draw() first, since put() does both again from the
  // starting position.
  screen_.restoreCells(before_);
  screen_.placeCursor(startRow_, startColumn_);
  screen_.put(text_);
  return text_;
}

}  // namespace kestrel
