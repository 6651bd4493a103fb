// The interactive program in a real terminal: tmux plays the terminal,
// send-keys types and capture-pane reads what the terminal shows. Each run
// gets a tmux server of its own and a temporary directory to work in.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "support/temp_dir.h"
#include "terminal/terminal_console.h"
#include "terminal/terminal_keys.h"

namespace kestrel::test {
namespace {

using namespace std::chrono_literals;

// Generous, for a loaded machine; every wait polls and ends as soon as it can.
constexpr auto kDeadline = 10s;
constexpr auto kPollInterval = 20ms;

// Set by startChild() for the child run of this same test binary. Its value also picks the ending
// in EndsAbruptly; without it the child tests skip themselves.
const char* const kChildEnvironment = "KESTREL_TERMINAL_CHILD";
// How every refusal of a terminal ends.
const std::string kScriptFormHint = "; the script form needs no terminal: kestrel < answers.txt\n";

// Between single quotes the shell takes everything literally except the quote itself, so each
// quote closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
  std::string result = "'";
  for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

// The command's exit status is dropped, so a command that fails shows only as missing output.
std::string commandOutput(const std::string& command) {
  std::string output;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
    ::pclose(pipe);
  }
  return output;
}

bool tmuxPresent() { return std::system("tmux -V > /dev/null 2>&1") == 0; }

// Checks once more after the deadline, so that a condition that came true during the last sleep
// still counts. The condition runs on each poll, and some callers use that to store what they saw
// or to type another key.
template <class Condition>
bool waitUntil(Condition condition) {
  auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(kPollInterval);
  }
  return condition();
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
  return text;
}

// One detached tmux window of an exact size running `run.sh` of the current
// directory, which stays on screen after the program has ended; an empty
// `term` leaves TERM unset.
class TmuxTerminal {
 public:
  TmuxTerminal(int columns, int rows, const std::string& term) {
    static int counter = 0;
    // Process id and counter together give each terminal a server of its own, even when a test
    // opens several or test processes run side by side.
    socket_ = "kestrel-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    // The escaped semicolon reaches tmux instead of ending the shell command, so the session and
    // its remain-on-exit option are set up in one call.
    tmux("new-session -d -s k -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -c " +
         shellQuoted(std::filesystem::current_path().string()) + " " + shellQuoted((term.empty() ? "env -u TERM" : "env TERM=" + term) + " sh run.sh") +
         " \\; set-option -t k remain-on-exit on");
  }
  ~TmuxTerminal() { tmux("kill-server"); }

  std::string tmux(const std::string& arguments) const {
    // -L picks this object's server, -f /dev/null keeps the user's tmux settings out, and TMUX is
    // unset so that a session the tests themselves run in plays no part.
    return commandOutput("unset TMUX; tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>/dev/null");
  }
  std::string format(const std::string& variables) const {
    return trimmed(tmux("display-message -p -t k " + shellQuoted(variables)));
  }
  // The rows as shown, trailing blanks dropped; empty when tmux is gone.
  std::vector<std::string> rows() const {
    std::vector<std::string> result;
    std::istringstream lines(tmux("capture-pane -p -t k"));
    for (std::string line; std::getline(lines, line);) result.push_back(trimmed(line));
    return result;
  }
  std::string row(int number) const {
    std::vector<std::string> all = rows();
    // Rows count from 1. A row past the end reads as empty, which is also what a lost tmux gives.
    return number <= static_cast<int>(all.size()) ? all[number - 1] : std::string();
  }
  // The whole screen, for failure messages.
  std::string shown() const {
    std::string text = "screen:\n";
    for (const std::string& line : rows()) text += "|" + line + "\n";
    return text;
  }
  // Row and column of the cursor, counted from 1.
  std::pair<int, int> cursor() const {
    std::istringstream place(format("#{cursor_y} #{cursor_x}"));
    // tmux counts from 0. Without an answer both stay at -1 and the result is {0, 0}, a place no
    // expectation names.
    int row = -1, column = -1;
    place >> row >> column;
    return {row + 1, column + 1};
  }
  void keys(const std::string& names) const { tmux("send-keys -t k " + names); }
  // With -l the text is typed letter by letter, so a word such as Enter is not taken for the key
  // of that name as it is in keys().
  void text(const std::string& typed) const { tmux("send-keys -t k -l " + shellQuoted(typed)); }

  bool waitForRow(int number, const std::string& text) const {
    return waitUntil([&] { return row(number) == text; });
  }

 private:
  std::string socket_;
};

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxPresent()) GTEST_SKIP() << "tmux is not installed: the terminal tests need it";
  }

  // Writes run.sh: the command with stderr to `err` unless it is to stay on
  // the terminal, its pid in `pid`, the exit status in `status`, and the
  // terminal modes before and after.
  void writeRunScript(const std::string& command, bool standardErrorToFile = true) {
    // The trap lets the shell outlive a Ctrl-C, which reaches the whole foreground group, so that
    // status and stty.after are still written. A trapped signal, unlike an ignored one, goes back
    // to its default in the program started. The inner sh writes its pid and then becomes the
    // command through exec, so the number in pid is the program's own and can be signalled.
    writeText(dir_.file("run.sh"),
              "trap : INT\n"
              "unset LINES COLUMNS\n"
              "stty -a > stty.before\n"
              "sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' " +
                  command + (standardErrorToFile ? " 2> err" : "") +
                  "\n"
                  "echo $? > status\n"
                  "stty -a > stty.after\n"
                  "exec sleep 600\n");  // the pane stays as the program left it
  }
  void writeProgramScript(bool standardErrorToFile = true) {
    writeRunScript(shellQuoted(KESTREL_BINARY), standardErrorToFile);
  }

  std::string file(const std::string& name) const { return readText(dir_.file(name)); }
  // The shell creates the file before echo writes to it, so only a file with text in it counts.
  bool ended() const { return !trimmed(file("status")).empty(); }
  int exitStatus() const {
    // -1 stands for a run that did not end in time; a status from the shell is never negative.
    if (!waitUntil([&] { return ended(); })) return -1;
    return std::stoi(file("status"));
  }
  std::string errors() const { return "standard error: " + file("err"); }

  void expectTerminalRestored(const TmuxTerminal& terminal) {
    // stty.after is written after status, so knowing the exit status does not yet mean that this
    // file is there.
    ASSERT_TRUE(waitUntil([&] { return !file("stty.after").empty(); }));
    EXPECT_EQ(file("stty.after"), file("stty.before")) << "terminal modes changed";
    // In this order: alternate screen off, cursor visible, cursor keys and keypad both in their
    // normal modes.
    EXPECT_EQ(terminal.format("#{alternate_on} #{cursor_flag} #{keypad_cursor_flag} #{keypad_flag}"), "0 1 0 0")
        << "alternate screen, cursor shown, keypad modes";
  }

  TempDir dir_;
};

const char* const kMenuPrompt = "                                 ENTER CHOICE BY NUMBER:";

// The menu as capture-pane shows it, trailing blanks dropped.
const std::vector<std::string> kMenuScreen = {
    "", "", "", "",
    "                       K  E  S  T  R  E  L",
    "", "", "", "",
    "  1  -  SELECT A SUBSET BY CODE INTO OUTPUT DATA BASE",
    "  2  -  CONVERT SELECTED CODES INTO AN ASCII FILE",
    "  3  -  TRIM ON POLYGONAL BORDER AND WRITE TO OUTPUT DATA BASE",
    "  4  -  ROTATE INPUT DATA BASE AND WRITE OUTPUT DATA BASE",
    "  5  -  READ AN ASCII FILE AND CREATE OUTPUT DATA BASE",
    "  6  -  FRAGMENT LINEWORK AT NODE POINTS",
    "  7  -  FORMAT A TEXT FILE FOR THE 500 CODES",
    "  8  -  EXIT",
    "",
    kMenuPrompt,
    "", "", "", "", "", "",
};

// Columns count from 1, so column 10 puts nine blanks in front.
std::string atColumn(int column, const std::string& text) { return std::string(column - 1, ' ') + text; }

// Row 19 holds the last text of the menu: the title is on row 5, the eight choices on rows 10 to
// 17, then a blank row and the prompt.
bool showsMenu(const TmuxTerminal& terminal) { return terminal.row(19) == kMenuPrompt; }

TEST_F(TerminalTest, TitleThenMenuAndChoicesEndWithTheTerminalRestored) {
  writeProgramScript();
  TmuxTerminal terminal(80, 25, "xterm-256color");
  ASSERT_EQ(terminal.format("#{pane_width}x#{pane_height}"), "80x25");

  // The title stands for about a second: watch closely so it is not missed.
  std::vector<std::string> title;
  // The condition keeps the rows it saw, so the checks below look at that one picture even if the
  // menu has replaced the title since. Index 17 is row 18, the last line of the disclaimer; text
  // there means the title is complete.
  ASSERT_TRUE(waitUntil([&] {
    title = terminal.rows();
    return title.size() >= 18 && !title[17].empty();
  })) << errors();
  EXPECT_EQ(title[3], atColumn(29, "  K  E  S  T  R  E  L"));
  EXPECT_EQ(title[5], atColumn(29, "    Version 1.00"));
  EXPECT_EQ(title[13], atColumn(29, "     DISCLAIMER"));
  EXPECT_EQ(title[15], atColumn(10, "Although program tests have been made, no guarantee (expressed"));
  EXPECT_EQ(title[16], atColumn(10, "or implied) is made by the author regarding program correctness,"));
  EXPECT_EQ(title[17], atColumn(10, "accuracy, or proper execution on all computer systems."));

  ASSERT_TRUE(waitUntil([&] { return showsMenu(terminal); })) << errors();
  EXPECT_EQ(terminal.rows(), kMenuScreen);
  // The rows are compared without trailing blanks, so only the cursor shows where the answer will
  // start.
  EXPECT_EQ(terminal.cursor(), std::make_pair(19, 58));

  terminal.text("9");
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitForRow(1, "INVALID CHOICE - HIT ANY KEY TO RETRY")) << errors();
  terminal.text("x");  // not shown, and no part of the next answer
  ASSERT_TRUE(waitUntil([&] { return showsMenu(terminal); }));
  // An x left over from the retry would show after the prompt, changing row 19 and the cursor's
  // place.
  EXPECT_EQ(terminal.rows(), kMenuScreen);
  EXPECT_EQ(terminal.cursor(), std::make_pair(19, 58));

  terminal.text("8");
  terminal.keys("Enter");
  EXPECT_EQ(exitStatus(), 0) << errors();
  EXPECT_EQ(file("err"), "");
  expectTerminalRestored(terminal);
}

TEST_F(TerminalTest, TerminalSmallerThan80By25IsRefusedWithOneLine) {
  // The last two sizes miss by one in a single direction: 79 columns with enough rows, then 24
  // rows with enough columns.
  const std::pair<int, int> sizes[] = {{70, 20}, {79, 25}, {80, 24}};
  for (auto [columns, rows] : sizes) {
    SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
    writeProgramScript();
    // A status left by the previous size would make exitStatus() return before this run has ended.
    std::remove("status");
    TmuxTerminal terminal(columns, rows, "xterm-256color");
    EXPECT_EQ(exitStatus(), 1);
    EXPECT_EQ(file("err"), "kestrel: the terminal must be at least 80 columns by 25 rows (it is " +
                               std::to_string(columns) + " x " + std::to_string(rows) + ")" + kScriptFormHint);
    expectTerminalRestored(terminal);
  }
}

TEST_F(TerminalTest, TerminalThatCannotPlaceTheCursorIsRefused) {
  // The empty type runs the program with TERM unset, and the message then shows nothing between
  // its quotes.
  for (const char* type : {"dumb", "kestrel-no-such-terminal", ""}) {
    SCOPED_TRACE(type);
    writeProgramScript();
    std::remove("status");
    TmuxTerminal terminal(80, 25, type);
    EXPECT_EQ(exitStatus(), 1);
    EXPECT_EQ(file("err"), std::string("kestrel: cannot drive a terminal of type \"") + type + "\"" + kScriptFormHint);
    expectTerminalRestored(terminal);
  }
}

TEST_F(TerminalTest, EditingKeysAtAPromptAndTheCursorWhereEditingHappens) {
  writeProgramScript();
  TmuxTerminal terminal(80, 25, "xterm-256color");
  ASSERT_TRUE(waitUntil([&] { return showsMenu(terminal); })) << errors();
  terminal.text("1");
  terminal.keys("Enter");
  const std::string prompt = "ENTER INPUT DATA BASE NAME: ";
  ASSERT_TRUE(terminal.waitForRow(1, trimmed(prompt))) << errors();

  // Left puts the cursor before the 2, so the 3 is inserted and gives 132; Home and Delete then
  // take the 1 away. What stays is 32 with the cursor on its first character, column 29 after the
  // 28 characters of the prompt.
  terminal.text("12");
  terminal.keys("Left");
  terminal.text("3");
  terminal.keys("Home Delete");
  ASSERT_TRUE(terminal.waitForRow(1, prompt + "32"));
  EXPECT_EQ(terminal.cursor(), std::make_pair(1, 29));

  // BSpace leaves 3 and the 9 makes it 39. Tab fills with blanks up to the 8th character, so x is
  // the 9th, in column 37, and the cursor stands in column 38.
  terminal.keys("End BSpace");
  terminal.text("9");
  terminal.keys("Tab");
  terminal.text("x");
  ASSERT_TRUE(terminal.waitForRow(1, prompt + "39      x"));  // Tab to the 8th character
  EXPECT_EQ(terminal.cursor(), std::make_pair(1, 38));

  terminal.keys("Home Insert");  // overwrite from here on
  // The A replaces the 3 instead of moving it, and Right then passes the 9: two characters after
  // the prompt's 28, so column 31.
  terminal.text("A");
  terminal.keys("Right Up F1");  // keys without a use are ignored
  ASSERT_TRUE(terminal.waitForRow(1, prompt + "A9      x"));
  EXPECT_EQ(terminal.cursor(), std::make_pair(1, 31));

  terminal.keys("Enter");
  // The blanks that Tab filled in are part of the name.
  ASSERT_TRUE(terminal.waitForRow(2, "AN ERROR HAS OCCURRED OPENING DATA BASE A9      x"));
  ASSERT_TRUE(terminal.waitForRow(3, "CHECK DATA BASE NAME. HIT ANY KEY TO RETRY"));
  terminal.text(" ");
  ASSERT_TRUE(terminal.waitForRow(4, trimmed(prompt)));

  // A line longer than the row goes on at the next row, and so does the cursor.
  terminal.text(std::string(60, 'w'));
  // After the prompt's 28 characters row 4 has room for 52 letters. The other 8 of the 60 go to
  // row 5, with the cursor in column 9 behind them.
  ASSERT_TRUE(terminal.waitForRow(5, std::string(8, 'w')));
  EXPECT_EQ(terminal.row(4), prompt + std::string(52, 'w'));
  EXPECT_EQ(terminal.cursor(), std::make_pair(5, 9));
  terminal.keys("Home");
  // Home changes no text, so there is no row to wait for, only the cursor.
  ASSERT_TRUE(waitUntil([&] { return terminal.cursor() == std::make_pair(4, 29); }));

  terminal.keys("C-u");  // no editing key: ignored, the line stays
  terminal.keys("End");
  // -N repeats the key: 60 erasures take back the letters on both rows, which shows that C-u
  // removed none and that erasing crosses the row's edge.
  terminal.keys("-N 60 BSpace");
  ASSERT_TRUE(terminal.waitForRow(4, trimmed(prompt)));
  EXPECT_EQ(terminal.row(5), "");
  // Empty names abandon the choice (its output prompt may come first).
  terminal.keys("Enter");
  const std::string outputPrompt = "ENTER OUTPUT DATA BASE NAME:";
  ASSERT_TRUE(waitUntil([&] { return showsMenu(terminal) || terminal.row(1) == outputPrompt; }))
      << terminal.shown();
  if (terminal.row(1) == outputPrompt) terminal.keys("Enter");
  ASSERT_TRUE(waitUntil([&] { return showsMenu(terminal); })) << terminal.shown();
  terminal.text("8");
  terminal.keys("Enter");
  EXPECT_EQ(exitStatus(), 0) << errors();
  expectTerminalRestored(terminal);
}

TEST_F(TerminalTest, InterruptAtAPromptEndsTheRunWithTheTerminalRestored) {
  for (bool bySignal : {false, true}) {
    SCOPED_TRACE(bySignal ? "SIGTERM" : "Ctrl-C");
    // Files from the first round would satisfy the waits of the second at once, and the old pid
    // would name a process that has ended.
    std::remove("status");
    std::remove("stty.after");
    std::remove("pid");
    writeProgramScript(/*standardErrorToFile=*/false);
    TmuxTerminal terminal(80, 25, "xterm-256color");
    ASSERT_TRUE(waitUntil([&] { return showsMenu(terminal); }));
    terminal.text("1");
    terminal.keys("Enter");
    ASSERT_TRUE(terminal.waitForRow(1, "ENTER INPUT DATA BASE NAME:"));
    terminal.text("AB");
    if (bySignal) {
      // Waits for the letters to show, so that the signal comes while the program is reading the
      // answer.
      ASSERT_TRUE(terminal.waitForRow(1, "ENTER INPUT DATA BASE NAME: AB"));
      ::kill(std::stoi(file("pid")), SIGTERM);
    } else {
      terminal.keys("C-c");
    }
    // 130 is 128 plus SIGINT's number 2; SIGTERM is expected to give the same status.
    EXPECT_EQ(exitStatus(), 130);
    expectTerminalRestored(terminal);
    // Written while the terminal was taken over, shown once it is given back.
    EXPECT_EQ(terminal.row(1), "kestrel: interrupted");
  }
}

TEST_F(TerminalTest, FatalErrorReportWaitsForAKeyThenRestoresTheTerminal) {
  writeText(dir_.file("A.NDX"), "");
  std::filesystem::create_directory(dir_.file("A.LSF"));  // cannot be opened as a file
  writeProgramScript();
  TmuxTerminal terminal(80, 25, "xterm-256color");
  ASSERT_TRUE(waitUntil([&] { return showsMenu(terminal); })) << errors();
  terminal.text("1");
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitForRow(1, "ENTER INPUT DATA BASE NAME:"));
  terminal.text("A");
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitForRow(5, "Hit any key to return to system")) << errors();
  // Compares only the start of the row, since the address that follows is not fixed here.
  EXPECT_EQ(terminal.row(3).rfind("Path/File access error in module KESTREL  at address ", 0), 0u)
      << terminal.row(3);
  EXPECT_FALSE(ended());
  // Keys typed during the report's short pause are thrown away: keep typing.
  EXPECT_TRUE(waitUntil([&] {
    terminal.text("k");
    return ended();
  }));
  EXPECT_EQ(exitStatus(), 1) << errors();
  expectTerminalRestored(terminal);
}

// The console on its own, driven by the child below inside tmux: the child
// logs what it read, the parent types and reads the terminal.
class TerminalConsoleTest : public TerminalTest {
 protected:
  void startChild(const std::string& scenario, const std::string& mode = "1",
                  bool standardErrorToFile = true) {
    // Resolved here in the parent, because inside run.sh /proc/self would name another process.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    writeRunScript("env " + std::string(kChildEnvironment) + "=" + mode + " " + shellQuoted(self) +
                       " --gtest_also_run_disabled_tests --gtest_filter=DISABLED_TerminalConsoleChild." + scenario,
                   standardErrorToFile);
    // On a second call the new terminal starts before the old one is destroyed; their separate
    // sockets keep the two apart.
    terminal_ = std::make_unique<TmuxTerminal>(80, 25, "xterm-256color");
  }
  bool logged(const std::string& line) const {
    // The line end is part of the search, so "key 11" would not be found in "key 113". The whole
    // log is searched each time, so a line counts however long ago it was written.
    return waitUntil([&] { return file("child.log").find(line + "\n") != std::string::npos; });
  }
  std::string childLog() const { return "child log:\n" + file("child.log") + errors(); }

  std::unique_ptr<TmuxTerminal> terminal_;
};

TEST_F(TerminalConsoleTest, DrawsAllRowsReadsNamedKeysAndKeepsThePauseKey) {
  startChild("Scenario");
  TmuxTerminal& terminal = *terminal_;
  ASSERT_TRUE(logged("drawn")) << childLog();
  // The tab, the control byte and each of the two bytes of the accented letter show as a question
  // mark, the NUL as a blank. Ten bytes thus fill ten cells and leave the cursor in column 11.
  EXPECT_EQ(terminal.row(1), "A?B?C??D E");
  // Filling the very last cell must not make the terminal scroll, or this row would have moved up.
  EXPECT_EQ(terminal.row(25), std::string(79, '-') + "Z");
  EXPECT_EQ(terminal.cursor(), std::make_pair(1, 11));

  terminal.text("q");  // ends the pause and is the next key read
  ASSERT_TRUE(logged("key 113")) << childLog();
  EXPECT_TRUE(logged("pause ended early")) << childLog();

  // Thirteen keys, as many as the child reads in its loop. BSpace and C-h both arrive as 8, and Up
  // and F1 share 1999. Escape comes last, so that no following byte can join it into a sequence.
  terminal.keys("Left Right Home End DC IC BSpace C-h Enter Tab Up F1 Escape");
  ASSERT_TRUE(logged("keys 1000 1001 1002 1003 1004 1005 8 8 13 9 1999 1999 27")) << childLog();

  ASSERT_TRUE(logged("waiting for typeahead")) << childLog();
  terminal.text("abc");
  // The file is made after the letters are typed, and the child does not discard before it sees
  // it.
  writeText(dir_.file("typed"), "");
  ASSERT_TRUE(logged("discarded")) << childLog();
  terminal.text("z");
  // 122 is z, so neither b nor c has outlived the discarding.
  ASSERT_TRUE(logged("key 122")) << childLog();

  ASSERT_TRUE(logged("printed")) << childLog();
  EXPECT_EQ(terminal.row(1), "LINE 4978");
  EXPECT_EQ(terminal.row(23), "LINE 5000");
  EXPECT_EQ(terminal.row(24), "");
  EXPECT_EQ(terminal.row(25), std::string(79, '-') + "Z");  // row 25 does not scroll
  // Answers the child's last readKey(), which has kept the screen in place for these checks.
  terminal.text("e");
  EXPECT_EQ(exitStatus(), 0) << childLog();
  expectTerminalRestored(terminal);
}

TEST_F(TerminalConsoleTest, TerminalIsRestoredWhenTheProcessEndsAbruptly) {
  // std::terminate ends in abort(), and the shell reports a process killed by a signal as 128 plus
  // the signal's number.
  const std::pair<const char*, int> endings[] = {{"exit", 3}, {"terminate", 128 + SIGABRT}};
  for (auto [ending, status] : endings) {
    SCOPED_TRACE(ending);
    // Left over from the first ending, these would answer the second one's waits at once; an old
    // "go" would even let the child end before its screen has been looked at.
    for (const char* stale : {"status", "stty.after", "child.log", "go"}) std::remove(stale);
    startChild("EndsAbruptly", ending, /*standardErrorToFile=*/false);
    ASSERT_TRUE(logged("drawn")) << childLog();
    EXPECT_EQ(terminal_->row(1), "DRAWN");
    writeText(dir_.file("go"), "");
    EXPECT_EQ(exitStatus(), status) << childLog();
    expectTerminalRestored(*terminal_);
    // All rows are searched because std::terminate may print lines of its own, so the row of the
    // held text is not fixed.
    std::vector<std::string> rows = terminal_->rows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), "held while the terminal was taken over"), rows.end())
        << terminal_->shown();
  }
}

void logLine(const std::string& line) {
  // Opened and closed for each line, so the line is in the file, where the parent polls for it,
  // when the call returns.
  std::ofstream("child.log", std::ios::app) << line << "\n";
}

// Runs only as the child of the test above, inside tmux.
TEST(DISABLED_TerminalConsoleChild, Scenario) {
  if (std::getenv(kChildEnvironment) == nullptr) GTEST_SKIP() << "runs only inside the terminal test";
  std::unique_ptr<TerminalConsole> console = TerminalConsole::start();
  ASSERT_TRUE(console);
  Screen& screen = console->screen();

  screen.moveCursor(25, 1);
  screen.put(std::string(79, '-'));
  screen.setCell(25, 80, 'Z');
  screen.moveCursor(1, 1);
  // The length is given because the text holds a NUL, at which a plain literal would be cut. The
  // literal is split so that the C and the D, being hex digits, are not read as part of the
  // escapes before them.
  screen.put(std::string_view("A\tB\x01" "C\xc3\xa9" "D\0E", 10));
  console->present();
  logLine("drawn");

  auto pauseStart = std::chrono::steady_clock::now();
  // Longer than the parent's deadline, so the parent sees the next log lines in time only if its
  // key ended the pause.
  console->pauseForKey(60s);
  if (std::chrono::steady_clock::now() - pauseStart < 30s) logLine("pause ended early");
  logLine("key " + std::to_string(console->readKey()));

  std::string keys = "keys";
  for (int i = 0; i < 13; ++i) {
    keys += ' ';
    keys += std::to_string(console->readKey());
  }
  logLine(keys);

  logLine("waiting for typeahead");
  while (!std::filesystem::exists("typed")) std::this_thread::sleep_for(kPollInterval);
  // The file says that the letters were sent, not that they have arrived.
  std::this_thread::sleep_for(300ms);  // for the keys to cross the terminal
  console->pauseForKey(10s);           // takes "a" as the pause key
  console->discardTypeahead();
  logLine("discarded");
  logLine("key " + std::to_string(console->readKey()));

  screen.clear();
  // Nothing is presented inside the loop, so the single present() below has to bring the terminal
  // to the final state.
  for (int i = 1; i <= 5000; ++i) {
    screen.put("LINE " + std::to_string(i));
    screen.lineEnd();
  }
  console->present();
  logLine("printed");
  console->readKey();
}

// Ends the process with the console still active, by exit() or std::terminate.
TEST(DISABLED_TerminalConsoleChild, EndsAbruptly) {
  const char* ending = std::getenv(kChildEnvironment);
  if (ending == nullptr) GTEST_SKIP() << "runs only inside the terminal test";
  std::unique_ptr<TerminalConsole> console = TerminalConsole::start();
  ASSERT_TRUE(console);
  console->screen().put("DRAWN");
  console->present();
  std::fputs("held while the terminal was taken over\n", stderr);
  logLine("drawn");
  while (!std::filesystem::exists("go")) std::this_thread::sleep_for(kPollInterval);
  // Neither ending unwinds this function, so the console's destructor does not run and the
  // terminal has to be given back on the way out of the process.
  if (std::string(ending) == "exit") std::exit(3);
  std::terminate();
}

}  // namespace
}  // namespace kestrel::test
