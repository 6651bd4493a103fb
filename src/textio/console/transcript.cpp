/*
 * Turns screen events into a stream of lines, ending an open line when the cursor leaves the spot
 * where its text stopped.
 */
#include "textio/console/transcript.h"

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

}  // namespace kestrel
