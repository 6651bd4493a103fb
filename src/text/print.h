// Plain printing of print lists: string items as they are, number items as
// their number text and one blank, a comma moving to the next print zone of
// 14 columns, and on the screen the fit rule that starts an item that does not
// fit on a fresh row.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/print_target.h"

namespace kestrel {

// What follows an item in the print list.
enum class Separator { kSemicolon, kComma, kEnd };

void printItem(PrintTarget& target, std::string_view text, Separator next);
void printItem(PrintTarget& target, float value, Separator next);
void printItem(PrintTarget& target, std::int16_t value, Separator next);

}  // namespace kestrel
