#include "shell/fatal_report.h"

#include <thread>

#include "console/console.h"

namespace kestrel {

namespace {

constexpr auto kPauseBeforeKey = std::chrono::milliseconds(500);

// The report's first line: message, " in module KESTREL  at address SSSS:OOOO".
// The program has no line labels, so the location names the module alone.
std::string fatalErrorLine(const RunError& error) {
  return error.message() + " in module KESTREL  at address " + failureAddress(error.where());
}

}  // namespace

void reportFatalError(const RunError& error) {
  Screen& screen = console().screen();
  screen.lineEnd();
  screen.put(fatalErrorLine(error));
  screen.lineEnd();
  screen.lineEnd();
  screen.put("Hit any key to return to system");
  console().present();
  // The pause lets keys still arriving be thrown away with the rest.
  if (console().interactive()) std::this_thread::sleep_for(kPauseBeforeKey);
  console().discardTypeahead();
  try {
    console().readKey();
  } catch (const RunError& ended) {
    if (ended.number() != kKeyboardInputEnded) throw;
    // A scripted run whose answers have ended: there is no key to wait for.
  }
  screen.lineEnd();
  console().present();
}

}  // namespace kestrel
