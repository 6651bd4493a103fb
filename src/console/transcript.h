// Records what appears on the screen as lines of text, in order: a line end on
// the screen is a newline, and a cursor move away from the end of the current
// line starts a new one. The script console writes it to standard output; the
// virtual console keeps it for tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace kestrel {

class Transcript : public ScreenListener {
 public:
  using Sink = std::function<void(std::string_view)>;
  Transcript(const Screen& screen, Sink sink) : screen_(screen), sink_(std::move(sink)) {}

  void onText(std::string_view text) override;
  void onLineEnd() override;
  void onCursorMoved() override;
  void onEachAt(int row, int column, std::span<const std::string_view> texts) override;

 private:
  const Screen& screen_;
  Sink sink_;
  std::string joined_;     // the lines of one onEachAt, handed to the sink at once
  bool lineOpen_ = false;  // text has been written since the last newline
  int endRow_ = 0;         // where the screen cursor stood after that text
  int endColumn_ = 0;
};

}  // namespace kestrel
