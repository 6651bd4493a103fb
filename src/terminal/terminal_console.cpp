#include "terminal/terminal_console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "errors/interrupt.h"
#include "errors/run_error.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_session.h"

// Last: its macros would clash with names in the headers above.
#include <curses.h>

namespace kestrel {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr std::int64_t kRedrawIntervalMs = 40;
// How long a key wait sleeps before it looks at the interrupt flag again.
constexpr auto kInterruptPoll = milliseconds(100);
constexpr int kCtrlC = 3;

// Milliseconds of a monotonic clock. The coarse clock (a few milliseconds'
// resolution, plenty for the redraw interval) costs a fraction of a precise
// one, and it is read at every change of the screen.
std::int64_t clockMs() {
#ifdef CLOCK_MONOTONIC_COARSE
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
#else
  return std::chrono::duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
#endif
}

bool tooSmall(int columns, int rows) { return columns < kScreenColumns || rows < kScreenRows; }

// Ends each refusal: the run can still be made from a file of answers.
constexpr char kScriptFormHint[] = "; the script form needs no terminal: kestrel < answers.txt";

void reportTooSmall(int columns, int rows) {
  std::fprintf(stderr, "kestrel: the terminal must be at least %d columns by %d rows (it is %d x %d)%s\n",
               kScreenColumns, kScreenRows, columns, rows, kScriptFormHint);
}

// The size the kernel knows, checked before ncurses touches the terminal so a
// refusal leaves no trace on it; false when the kernel cannot tell.
bool kernelTerminalSize(int& columns, int& rows) {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

// Bytes outside printable ASCII would move the terminal's cursor or take
// other than one column, so they show as a placeholder and the grid holds.
chtype shownCell(char cell) {
  auto byte = static_cast<unsigned char>(cell);
  if (byte == 0) return ' ';
  return byte >= 32 && byte < 127 ? byte : '?';
}

// A hung-up terminal makes wgetch fail at once, every time.
void checkTerminalStillThere() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (::poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    raiseError(kKeyboardInputEnded, "the terminal hung up");
  }
}

}  // namespace

std::unique_ptr<TerminalConsole> TerminalConsole::start() {
  int columns = 0, rows = 0;
  if (kernelTerminalSize(columns, rows) && tooSmall(columns, rows)) {
    reportTooSmall(columns, rows);
    return nullptr;
  }
  if (!beginTerminalSession()) {
    const char* type = std::getenv("TERM");
    std::fprintf(stderr, "kestrel: cannot drive a terminal of type \"%s\"%s\n", type ? type : "", kScriptFormHint);
    return nullptr;
  }
  // ncurses may know better (LINES and COLUMNS in the environment).
  if (tooSmall(COLS, LINES)) {
    columns = COLS;
    rows = LINES;
    endTerminalSession();
    reportTooSmall(columns, rows);
    return nullptr;
  }
  return std::unique_ptr<TerminalConsole>(new TerminalConsole());
}

TerminalConsole::TerminalConsole() {
  // ncurses starts from a blank screen, so blank cells need no drawing.
  for (auto& row : drawn_) row.fill(' ');
  screen_.setListener(this);
}

TerminalConsole::~TerminalConsole() {
  screen_.setListener(nullptr);
  endTerminalSession();
}

void TerminalConsole::noteChange() {
  if (clockMs() - lastDrawMs_ >= kRedrawIntervalMs) draw();
}

void TerminalConsole::draw() {
  const Screen::Cells& cells = screen_.cells();
  bool changed = false;
  for (int r = 0; r < kScreenRows; ++r) {
    if (cells[r] == drawn_[r]) continue;
    for (int c = 0; c < kScreenColumns; ++c) {
      if (cells[r][c] == drawn_[r][c]) continue;
      // The bottom right cell of an 80 x 25 terminal reports ERR, as the
      // cursor cannot advance past it; the cell is drawn all the same.
      mvwaddch(stdscr, r, c, shownCell(cells[r][c]));
      drawn_[r][c] = cells[r][c];
      changed = true;
    }
  }
  int row = std::clamp(screen_.row(), 1, kScreenRows);
  int column = std::clamp(screen_.column(), 1, kScreenColumns);
  if (changed || row != drawnRow_ || column != drawnColumn_) {
    wmove(stdscr, row - 1, column - 1);
    drawnRow_ = row;
    drawnColumn_ = column;
    wrefresh(stdscr);
  }
  lastDrawMs_ = clockMs();
}

void TerminalConsole::repaintAll() {
  clearok(curscr, TRUE);
  drawnRow_ = 0;
  draw();
}

void TerminalConsole::present() { draw(); }

std::optional<int> TerminalConsole::nextKey(milliseconds wait) {
  checkInterrupt();
  wtimeout(stdscr, static_cast<int>(wait.count()));
  int code = wgetch(stdscr);
  if (code == ERR) {
    checkInterrupt();
    checkTerminalStillThere();
    return std::nullopt;
  }
  if (code == KEY_RESIZE) {
    repaintAll();
    return std::nullopt;
  }
  // Ctrl-C read as a byte (the terminal sends no signal for it) still interrupts.
  if (code == kCtrlC) {
    interruptSignal = SIGINT;
    checkInterrupt();
  }
  return decodeKey(code);
}

int TerminalConsole::readKey() {
  present();
  if (lookahead_) {
    int key = *lookahead_;
    lookahead_.reset();
    return key;
  }
  for (;;) {
    if (std::optional<int> key = nextKey(kInterruptPoll)) return *key;
  }
}

void TerminalConsole::pauseForKey(milliseconds limit) {
  present();
  if (lookahead_) return;
  auto deadline = steady_clock::now() + limit;
  for (;;) {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
    if (left <= milliseconds(0)) return;
    if ((lookahead_ = nextKey(std::min(left, kInterruptPoll)))) return;
  }
}

void TerminalConsole::discardTypeahead() {
  flushinp();
  lookahead_.reset();
}

}  // namespace kestrel
