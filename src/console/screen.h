// The 25 x 80 text screen: rows 1-24 form the window that scrolls, row 25 lies
// outside it and is reached only by cursor positioning. Every backend of the
// console draws or records this model; nothing writes to a terminal directly.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "text/print_target.h"

namespace kestrel {

inline constexpr int kWindowRows = 24;

// Told of every change, in order, so that a backend can keep a transcript or
// redraw only when something changed.
class ScreenListener {
 public:
  virtual ~ScreenListener() = default;
  virtual void onText(std::string_view text) = 0;  // written at the cursor, within one row
  virtual void onLineEnd() = 0;                    // printed, or output ran past column 80
  virtual void onCursorMoved() = 0;                // clearScreen or moveCursor
  // Screen::putEachAt after its first move: each of `texts` written from
  // `row`, `column`, the cursor moved back there before each but the first.
  virtual void onEachAt(int row, int column, std::span<const std::string_view> texts) = 0;
};

class Screen : public PrintTarget {
 public:
  Screen();

  void setListener(ScreenListener* listener) { listener_ = listener; }

  // PrintTarget: text at the cursor; past column 80 it goes on at the next row.
  void put(std::string_view text) override;
  void lineEnd() override;
  int column() const override { return column_; }
  bool isScreen() const override { return true; }

  void clear();                       // rows 1-24 blank, cursor to 1,1; row 25 kept
  void moveCursor(int row, int column);  // rows 1-25, columns 1-80, else Illegal function call
  // As moveCursor(row, column) and put(text) for each of `texts` in turn, the
  // listener told once for the lot: a counter shown at one place a million
  // times costs one write. An interruption ends it after the first move,
  // before any text is written.
  // With `heedInterrupt` false, a pending interruption is left for the next
  // place that looks for it.
  void putEachAt(int row, int column, std::span<const std::string_view> texts, bool heedInterrupt = true);

  int row() const { return row_; }
  char cell(int row, int column) const { return cells_[row - 1][column - 1]; }
  std::string rowText(int row) const;  // the 80 characters of a row
  // Writes one character without moving the cursor or telling the listener:
  // the line editor redraws the line being typed with it.
  void setCell(int row, int column, char c) { cells_[row - 1][column - 1] = c; }
  // Rows 1-24 move up by one; the bottom row of the window becomes blank.
  void scrollWindow();
  // Cursor position set by the line editor without a listener notice.
  void placeCursor(int row, int column) { row_ = row; column_ = column; }

  using Cells = std::array<std::array<char, kScreenColumns>, kScreenRows>;
  const Cells& cells() const { return cells_; }
  void restoreCells(const Cells& cells) { cells_ = cells; }

 private:
  void putText(std::string_view text);  // put without looking for an interruption

  Cells cells_;
  int row_ = 1;
  int column_ = 1;
  ScreenListener* listener_ = nullptr;
};

}  // namespace kestrel
