// A progress line for long work, rewritten in place on a terminal; nothing at
// all when there is none. It is rewritten a few times a second at most, so a
// pass over millions of entries spends next to nothing on it.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace kestrel::tools {

class Progress {
 public:
  // `terminal` null: no progress line.
  Progress(std::ostream* terminal, std::string label) : terminal_(terminal), label_(std::move(label)) {}
  ~Progress() { clear(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // `done` of `total` units of the stage named `stage` ("entries").
  void update(const char* stage, double done, double total) {
    if (!terminal_ || (stage == stage_ && done < nextLook_)) return;
    stage_ = stage;
    nextLook_ = done + (total > kLooks ? total / kLooks : 1);
    show(stage, done, total);
  }
  // Takes the line away, so that what is printed next starts on a clean line.
  void clear();

 private:
  static constexpr double kLooks = 2000;  // clock reads over a stage at most
  void show(const char* stage, double done, double total);

  std::ostream* terminal_;
  std::string label_;
  const char* stage_ = nullptr;
  double nextLook_ = 0;
  std::chrono::steady_clock::time_point last_{};
  std::size_t shown_ = 0;  // characters on the line now
};

}  // namespace kestrel::tools
