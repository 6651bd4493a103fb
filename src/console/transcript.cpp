/*
 * Turns screen events into text for the sink, remembering where the last text ended so that a
 * cursor move gives a newline only when it leaves that spot.
 */
#include "console/transcript.h"

namespace kestrel {

void Transcript::onText(std::string_view text) {
  sink_(text);
  lineOpen_ = true;
  endRow_ = screen_.row();
  endColumn_ = screen_.column();
}

void Transcript::onLineEnd() {
  sink_("\n");
  lineOpen_ = false;
}

void Transcript::onCursorMoved() {
  if (lineOpen_ && (screen_.row() != endRow_ || screen_.column() != endColumn_)) {
    sink_("\n");
    lineOpen_ = false;
  }
}

// What onCursorMoved and onText would give text by text, in one piece.
void Transcript::onEachAt(int row, int column, std::span<const std::string_view> texts) {
  joined_.clear();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // With "12" and "13" at column 5, the first leaves endColumn_ at 7, so the second starts a new
    // line: "12\n13".
    if (i > 0 && lineOpen_ && (row != endRow_ || column != endColumn_)) {
      joined_ += '\n';
      lineOpen_ = false;
    }
    if (texts[i].empty()) continue;
    joined_ += texts[i];
    lineOpen_ = true;
    endRow_ = row;
    endColumn_ = column + static_cast<int>(texts[i].size());
  }
  if (!joined_.empty()) sink_(joined_);
}

}  // namespace kestrel
