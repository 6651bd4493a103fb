// The console of a run driven by a file of answers (`kestrel < answers.txt`):
// keys are the bytes of standard input, and the transcript of the screen goes
// to standard output.
#pragma once

#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/transcript.h"

namespace kestrel {

class ScriptConsole : public Console {
 public:
  ScriptConsole(int inputFd, std::FILE* output);
  ~ScriptConsole() override;

  // Every wait for input, and every refill of the buffer, looks at the
  // interrupt flag, so Ctrl-C or SIGTERM ends the run at once even while an
  // endless stream of bytes is read.
  int readKey() override;
  int readLineKey(std::size_t keysTaken) override;
  void dropKeysOfFullLine() override;
  void pauseForKey(std::chrono::milliseconds limit) override;
  void present() override;

 private:
  static constexpr std::size_t kOutputBuffer = 1 << 18;
  bool fill();      // false at the end of the input
  int nextByte();   // -1 at the end of the input

  int inputFd_;
  std::FILE* output_;
  Transcript transcript_;
  std::string buffer_;     // bytes read but not yet taken
  std::size_t taken_ = 0;
  bool ended_ = false;
};

}  // namespace kestrel
