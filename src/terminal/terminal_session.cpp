#include "terminal/terminal_session.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "terminal/terminal_keys.h"

// Last: its macros would clash with names in the headers above.
#include <curses.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace kestrel {

namespace {

// An escape sequence whose bytes arrive further apart than this (a slow link)
// reads as Escape followed by text.
constexpr int kEscapeDelayMs = 100;

SCREEN* activeScreen = nullptr;
int savedStandardError = -1;  // the terminal, while standard error is held
int heldStandardError = -1;   // an unlinked file collecting standard error meanwhile

void closeIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void holdStandardError() {
  if (!::isatty(STDERR_FILENO)) return;
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return;
  heldStandardError = ::dup(::fileno(file));
  std::fclose(file);
  if (heldStandardError < 0) return;
  std::fflush(stderr);
  savedStandardError = ::dup(STDERR_FILENO);
  if (savedStandardError < 0 || ::dup2(heldStandardError, STDERR_FILENO) < 0) {
    closeIfOpen(savedStandardError);
    closeIfOpen(heldStandardError);
  }
}

void writeAll(int fd, const char* bytes, ssize_t count) {
  while (count > 0) {
    ssize_t written = ::write(fd, bytes, static_cast<std::size_t>(count));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    count -= written;
  }
}

void releaseStandardError() {
  if (savedStandardError < 0) return;
  std::fflush(stderr);
  ::dup2(savedStandardError, STDERR_FILENO);
  closeIfOpen(savedStandardError);
  char chunk[4096];
  ::lseek(heldStandardError, 0, SEEK_SET);
  for (;;) {
    ssize_t got = ::read(heldStandardError, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    writeAll(STDERR_FILENO, chunk, got);
  }
  closeIfOpen(heldStandardError);
}

// `release` frees ncurses' memory too; the last resorts leave that alone,
// since the process is ending anyway and may be in a broken state.
void restoreTerminal(bool release) {
  if (activeScreen == nullptr) return;
  SCREEN* screen = activeScreen;
  activeScreen = nullptr;
  endwin();
  releaseStandardError();
  if (release) delscreen(screen);
}

void restoreAtExit() { restoreTerminal(false); }

std::terminate_handler previousTerminate = nullptr;

[[noreturn]] void restoreAtTerminate() {
  restoreTerminal(false);
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

void registerLastResorts() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  std::atexit(restoreAtExit);
  previousTerminate = std::set_terminate(restoreAtTerminate);
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback(restoreAtExit);
#endif
}

// Keys come one by one without echo; cbreak rather than raw keeps Ctrl-C a
// signal, so an interrupt reaches the flag of errors/interrupt.h.
bool setInputModes() {
  bool usable = cbreak() != ERR && noecho() != ERR;
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(kEscapeDelayMs);
  curs_set(1);
  addMissingKeySequences();
  return usable;
}

// Without cursor addressing (TERM=dumb, for one) nothing could be drawn.
bool canPlaceCursor() {
  char cup[] = "cup";
  const char* sequence = tigetstr(cup);
  return sequence != nullptr && sequence != reinterpret_cast<char*>(-1);
}

}  // namespace

bool beginTerminalSession() {
  if (activeScreen != nullptr) return true;
  registerLastResorts();
  std::fflush(stdout);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) return false;
  activeScreen = screen;
  if (!canPlaceCursor() || !setInputModes()) {
    endTerminalSession();
    return false;
  }
  holdStandardError();
  return true;
}

void endTerminalSession() { restoreTerminal(true); }

}  // namespace kestrel
