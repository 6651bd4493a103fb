/*
 * Each item goes through the same steps: start a fresh row if the screen row is too short, put the
 * text, then act on the separator. The target's column is the sole state and is read again after
 * put, so a target must have advanced it by then.
 */
#include "text/print.h"

#include <string>

#include "text/number_text.h"

namespace kestrel {

namespace {

constexpr int kZoneWidth = 14;

void fitOnRow(PrintTarget& target, std::size_t length) {
  if (!target.isScreen() || target.column() == 1) return;
  // At column 75 six places are left: 6 characters stay, 7 move down.
  if (length > static_cast<std::size_t>(kScreenColumns + 1 - target.column())) target.lineEnd();
}

void nextZone(PrintTarget& target) {
  int blanks = kZoneWidth - (target.column() - 1) % kZoneWidth;
  // The next zone must fit whole, so from column 57 on, with at most 24 columns left, a comma ends
  // the row.
  if (target.isScreen() && kScreenColumns - (target.column() - 1) < blanks + kZoneWidth) {
    if (target.column() != 1) target.lineEnd();
    return;
  }
  target.put(std::string(static_cast<std::size_t>(blanks), ' '));
}

void finish(PrintTarget& target, Separator next) {
  if (next == Separator::kComma) nextZone(target);
  if (next == Separator::kEnd) target.lineEnd();
}

void printNumberText(PrintTarget& target, std::string text, Separator next) {
  text += ' ';
  fitOnRow(target, text.size());
  target.put(text);
  finish(target, next);
}

}  // namespace

void printItem(PrintTarget& target, std::string_view text, Separator next) {
  fitOnRow(target, text.size());
  target.put(text);
  finish(target, next);
}

void printItem(PrintTarget& target, float value, Separator next) {
  printNumberText(target, numberText(value), next);
}

void printItem(PrintTarget& target, std::int16_t value, Separator next) {
  printNumberText(target, numberText(value), next);
}

}  // namespace kestrel
