#include "menu/console_report.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_control.h"
#include "console/screen_print.h"
#include "text/number_text.h"
#include "text/print.h"

namespace kestrel {

namespace {

constexpr int kProgressRow = 25;
constexpr int kNewEntryColumn = 40;
constexpr int kPolygonMessageRow = 24;
constexpr std::size_t kProgressWidth = 78;

void showAt(int row, int column, std::string_view text) {
  moveCursor(row, column);
  printItem(screenTarget(), text, Separator::kSemicolon);
}

// A label followed by a number turned to text, as one item with no blank
// after it; `text` keeps its memory from count to count.
void showCount(int row, int column, std::string_view label, float value, std::string& text) {
  text.assign(label);
  text += numberText(value);
  showAt(row, column, text);
}

// The digits of a whole number below 10^7 counted up one at a time.
class EntryNumberDigits {
 public:
  explicit EntryNumberDigits(std::uint32_t k) {
    char* at = digits_ + sizeof digits_;
    for (std::uint32_t value = k; value != 0; value /= 10) *--at = static_cast<char>('0' + value % 10);
    length_ = static_cast<std::size_t>(digits_ + sizeof digits_ - at);
    std::memmove(digits_, at, length_);
  }
  std::string_view text() const { return {digits_, length_}; }
  void countUp() {
    std::size_t i = length_;
    while (i > 0 && digits_[i - 1] == '9') digits_[--i] = '0';
    if (i > 0) {
      ++digits_[i - 1];
      return;
    }
    std::memmove(digits_ + 1, digits_, length_++);
    digits_[0] = '1';
  }

 private:
  char digits_[8];
  std::size_t length_;
};

}  // namespace

void ConsoleReport::entryNumber(float k) {
  placeEntryNumber();
  printItem(screenTarget(), k, Separator::kSemicolon);
}

// entryNumber for first to last, for the loop in runs: one write for the
// lot. At column 1 the print rules add nothing, so k prints as its number
// text and a blank; for a whole number below 10^7, as every entry number
// there is, that is a blank, its digits and a blank.
void ConsoleReport::entryNumbers(std::uint32_t first, std::uint32_t last, bool heedStop) {
  std::string texts;
  std::vector<std::size_t> ends;
  texts.reserve(std::size_t(last - first + 1) * 10);
  ends.reserve(std::size_t(last - first + 1));
  std::uint32_t k = first;
  if (k >= 1 && k < 10000000) {
    EntryNumberDigits digits(k);
    for (; k <= last && k < 10000000; ++k, digits.countUp()) {
      texts += ' ';
      texts += digits.text();
      texts += ' ';
      ends.push_back(texts.size());
    }
  }
  for (; k <= last; ++k) {
    texts += numberText(float(k));
    texts += ' ';
    ends.push_back(texts.size());
  }
  std::vector<std::string_view> each;
  each.reserve(ends.size());
  std::size_t from = 0;
  for (std::size_t end : ends) {
    each.emplace_back(texts.data() + from, end - from);
    from = end;
  }
  putEachAt(kProgressRow, 1, each, heedStop);
}

void ConsoleReport::placeEntryNumber() { moveCursor(kProgressRow, 1); }

void ConsoleReport::trimming(float k) {
  static const std::string blank(kProgressWidth, ' ');
  showAt(kProgressRow, 1, blank);
  showCount(kProgressRow, 1, "INPUT ENTRY = ", k, count_);
}

void ConsoleReport::trimmed(float count, bool cutAtBorder) {
  showCount(kProgressRow, kNewEntryColumn, cutAtBorder ? "NEW ENTRY = " : "NEW LINE= ", count, count_);
}

void ConsoleReport::polygonNotTrimmed(float) { showAt(kPolygonMessageRow, 1, "CANNOT TRIM 400 POLYGONS"); }

}  // namespace kestrel
