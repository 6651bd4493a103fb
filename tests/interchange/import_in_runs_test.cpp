// The import reads the entries of a mapped file in runs of plain fields
// scanned on several threads; read field by field, the same file must give
// the same data base, the same screen and the same end of the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "errors/run_error.h"
#include "menu/menu_choices.h"
#include "support/menu_run.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

struct ImportOutcome {
  int error = 0;
  std::string message;
  std::string transcript;
  std::vector<std::vector<unsigned char>> files;  // NEW.NDX, NEW.LSF, NEW.NOD; empty when missing

  bool operator==(const ImportOutcome&) const = default;
};

ImportOutcome importOnce(const std::string& text, void (*import)(FileTable&)) {
  test::MenuRun run;
  test::writeText("IN.TXT", text);
  run.console->type("IN.TXT\nNEW\n");
  std::optional<RunError> error = test::raisedRunError([&] { import(run.files); });
  // As the run's report closes them.
  std::optional<RunError> closing = test::raisedRunError([&] { run.files.closeAll(); });
  if (!error) error = closing;
  ImportOutcome outcome;
  if (error) {
    outcome.error = error->number();
    outcome.message = error->message();
  }
  outcome.transcript = run.console->transcript();
  for (const char* name : {"NEW.NDX", "NEW.LSF", "NEW.NOD"}) {
    outcome.files.push_back(std::filesystem::exists(name) ? test::readBytes(name) : std::vector<unsigned char>{});
  }
  return outcome;
}

// An interchange file of `entries` entries in one of the layouts a file may
// have, of 256 KiB parts and more.
class RandomInterchange {
 public:
  explicit RandomInterchange(unsigned seed) : random_(seed) {}

  std::string file(int entries, int mostPositions) {
    text_ = "RUNS MAP\r\n  0.000 0.000\r\n100.000 0.000\r\n100.000 80.250\r\n  0.000 80.250\r\n";
    layout_ = pick(0, 3);
    for (int k = 1; k <= entries; ++k) {
      int count = pick(0, 499) == 0 ? pick(0, mostPositions) : pick(0, 12);
      field(std::to_string(k), 6);
      field(std::to_string(count), 5);
      field(std::to_string(pick(0, 700)), 5);
      field(decimal(), 7);
      field(decimal(), 7);
      lineEnd();
      for (int j = 0; j < count; ++j) {
        field(decimal(), 22);
        field(decimal(), 10);
        lineEnd();
      }
    }
    return text_;
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  std::string decimal() {
    int whole = pick(-999, 9999);
    int thousandths = pick(0, 999);
    char text[24];
    std::snprintf(text, sizeof text, pick(0, 7) == 0 ? "%d" : "%d.%03d", whole, thousandths);
    return text;
  }
  // Columns of blanks, commas, lone LFs and bare CRs, or a field a line.
  void field(const std::string& value, int width) {
    switch (layout_) {
      case 0: text_ += std::string(std::max<int>(1, width - int(value.size())), ' ') + value; break;
      case 1: text_ += value + ","; break;
      case 2: text_ += " " + value + (pick(0, 5) == 0 ? "\n" : " "); break;
      default: text_ += value + (pick(0, 1) == 0 ? "\r" : "\r\n"); break;
    }
  }
  void lineEnd() {
    if (layout_ == 0) text_ += "\r\n";
    if (layout_ == 1) text_.back() = pick(0, 2) == 0 ? '\n' : ',';
  }

  std::mt19937 random_;
  std::string text_;
  int layout_ = 0;
};

// What ends the plain fields somewhere in a file, put at a line start: text
// the field reader reads otherwise, or that ends the run.
const char* const kDisturbances[] = {
    "",                                    // none
    "     1    1   12  1E3      0\r\n  1 2\r\n",  // other number text, read by the field reader
    "     1    1   12  16777217 0\r\n  1 2\r\n",  // not exact in the plain form
    "     1    1   12  12345678901 0\r\n  1 2\r\n",
    "     1  1.5   12      0      0\r\n  1 2 3 4\r\n",  // a count that is not whole
    "     1 40000   12      0      0\r\n",              // Overflow
    " 40000    1   12      0      0\r\n  1 2\r\n",      // Overflow in the entry number
    "     1   -1   12      0      0\r\n  1 2\r\n",      // a negative count
    "     1    1   12      0      0\r\n  %1000.000 2.0\r\n",  // Type mismatch
    "\r\n",                                               // an empty field
    "\x1a",                                               // the end of the file
    "     1    3   12      0      0\r\n  1 2\r\n",        // input past the end of the file
};

TEST(ImportAsciiInRuns, GivesWhatReadingFieldByFieldGives) {
  RandomInterchange interchange(2027);
  int disturbances = int(std::size(kDisturbances));
  for (int round = 0; round < 2 * disturbances; ++round) {
    // Files of one to about five parts, some with entries longer than a part.
    int mostPositions = round % 3 == 0 ? 12000 : 40;
    std::string text = interchange.file(interchange.pick(0, 5000), mostPositions);
    const char* disturbance = kDisturbances[round % disturbances];
    // At a line start: near the end, or anywhere.
    std::size_t at = text.find('\n', round % 2 == 0 ? text.size() * 9 / 10 : std::size_t(interchange.pick(0, int(text.size()))));
    at = at == std::string::npos ? text.size() : at + 1;
    if (std::string(disturbance) == "     1    3   12      0      0\r\n  1 2\r\n") at = text.size();
    text.insert(at, disturbance);
    ImportOutcome inRuns = importOnce(text, importAscii);
    ImportOutcome fieldByField = importOnce(text, importAsciiFieldByFieldForTest);
    EXPECT_EQ(inRuns.error, fieldByField.error) << round;
    EXPECT_EQ(inRuns.message, fieldByField.message) << round;
    EXPECT_EQ(inRuns.transcript, fieldByField.transcript) << round;
    EXPECT_TRUE(inRuns.files == fieldByField.files) << round;
  }
}

// The head of an entry split by the end of the first part, its first field
// the last of that part, and the rest on the next line.
std::string headSplitByThePartEnd(const std::string& rest) {
  const std::string head = "SPLIT\r\n0 0\r\n1 0\r\n1 1\r\n0 1\r\n";
  const std::size_t partEnd = head.size() + (std::size_t(1) << 18);  // the first line end from here on ends it
  const std::string first = "     1\r\n";
  std::string text = head;
  for (int k = 1; text.size() + 38 <= partEnd; ++k) {
    char entry[48];
    std::snprintf(entry, sizeof entry, "%6d    1    7    0    0\r\n  1 2\r\n", k % 30000);
    text += entry;
  }
  std::size_t gap = partEnd - text.size();
  if (gap + 1 > first.size()) text.insert(text.size() - 2, gap + 1 - first.size(), ' ');
  return text + first + rest;
}

TEST(ImportAsciiInRuns, AnEntryHeadAcrossThePartEndIsJudgedWhole) {
  for (const char* rest : {"    2   12      0      0\r\n  1 2\r\n  3 4\r\n",  // written from the runs
                           "   -1   12      0      0\r\n  1 2\r\n",          // a negative count
                           "40000   12      0      0\r\n",                     // Overflow
                           "  1.5   12      0      0\r\n  1 2 3 4\r\n"}) {   // read by the field reader
    std::string text = headSplitByThePartEnd(rest);
    ImportOutcome inRuns = importOnce(text, importAscii);
    EXPECT_TRUE(inRuns == importOnce(text, importAsciiFieldByFieldForTest)) << rest;
  }
}

TEST(ImportAsciiInRuns, AnEntryCutByTheEndOfAVeryLongLineGoesOnFieldByField) {
  // One line of 600 KiB: the parts end within it, wherever they fall.
  std::string text = "LONG\r\n0 0 1 0 1 1 0 1\r\n";
  for (int k = 1; k <= 2000; ++k) {
    text += ' ';
    text += std::to_string(k);
    text += "  20 7 0 0";
    for (int j = 0; j < 20; ++j) {
      text += ' ';
      text += std::to_string(j);
      text += ".5 -";
      text += std::to_string(k % 100);
    }
  }
  text += "\r\n";
  ImportOutcome inRuns = importOnce(text, importAscii);
  EXPECT_EQ(inRuns.error, 0) << inRuns.message;
  EXPECT_TRUE(inRuns == importOnce(text, importAsciiFieldByFieldForTest));
}

}  // namespace
}  // namespace kestrel
