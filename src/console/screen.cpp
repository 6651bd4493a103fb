/*
 * Keeps a grid of characters and a cursor, changes them first and then tells the listener, if
 * there is one. Text is cut into pieces that fit a row, so a listener gets each piece and each
 * line end in the order they happen. Positions count from 1, the grid from 0.
 */
#include "console/screen.h"

#include <algorithm>

#include "errors/interrupt.h"
#include "errors/run_error.h"

namespace kestrel {

Screen::Screen() {
  for (auto& row : cells_) row.fill(' ');
}

void Screen::put(std::string_view text) {
  checkInterrupt();
  putText(text);
}

// From column 75, ten characters become six on this row and four on the next. Filling column 80
// ends the line at once, so the cursor does not rest at column 81 and there is room for at least
// one character each time round.
void Screen::putText(std::string_view text) {
  while (!text.empty()) {
    std::size_t room = static_cast<std::size_t>(kScreenColumns + 1 - column_);
    std::string_view piece = text.substr(0, room);
    std::copy(piece.begin(), piece.end(), cells_[row_ - 1].begin() + (column_ - 1));
    column_ += static_cast<int>(piece.size());
    if (listener_) listener_->onText(piece);
    text.remove_prefix(piece.size());
    if (column_ > kScreenColumns) lineEnd();
  }
}

// From row 24, and from row 25 as well, the window scrolls and the cursor lands on row 24.
void Screen::lineEnd() {
  if (row_ < kWindowRows) {
    ++row_;
  } else {
    scrollWindow();
    row_ = kWindowRows;
  }
  column_ = 1;
  if (listener_) listener_->onLineEnd();
}

void Screen::scrollWindow() {
  for (int r = 0; r + 1 < kWindowRows; ++r) cells_[r] = cells_[r + 1];
  cells_[kWindowRows - 1].fill(' ');
}

void Screen::clear() {
  for (int r = 0; r < kWindowRows; ++r) cells_[r].fill(' ');
  row_ = 1;
  column_ = 1;
  if (listener_) listener_->onCursorMoved();
}

void Screen::moveCursor(int row, int column) {
  // Checked before anything changes, so a refused move leaves the cursor where it was.
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) {
    raiseError(kIllegalFunctionCall);
  }
  row_ = row;
  column_ = column;
  if (listener_) listener_->onCursorMoved();
}

void Screen::putEachAt(int row, int column, std::span<const std::string_view> texts, bool heedInterrupt) {
  if (texts.empty()) return;
  moveCursor(row, column);
  if (heedInterrupt) checkInterrupt();
  // Texts that reach column 80 end the line: those go the long way.
  auto room = static_cast<std::size_t>(kScreenColumns - column);
  // A text must stop short of column 80: from column 70 ten characters fit, while an eleventh
  // would end the line.
  bool onTheRow = std::all_of(texts.begin(), texts.end(), [room](std::string_view text) { return text.size() <= room; });
  if (!onTheRow) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (i > 0) moveCursor(row, column);
      putText(texts[i]);
    }
    return;
  }
  // Each cell shows the last text that reaches it: only those parts are copied.
  std::size_t covered = 0;
  // Goes from the last text to the first, copying just the tail that sticks out beyond later ones.
  // For "1000" then "7", the 7 is copied first and then "000" after it, leaving "7000" as separate
  // writes would.
  for (auto text = texts.rbegin(); text != texts.rend() && covered < room; ++text) {
    if (text->size() <= covered) continue;
    std::copy(text->begin() + covered, text->end(), cells_[row - 1].begin() + (column - 1) + covered);
    covered = text->size();
  }
  // The cursor follows the last text, even where an earlier one reached further.
  column_ = column + static_cast<int>(texts.back().size());
  if (listener_) listener_->onEachAt(row, column, texts);
}

std::string Screen::rowText(int row) const {
  const auto& cells = cells_[row - 1];
  return std::string(cells.begin(), cells.end());
}

}  // namespace kestrel
