/*
 * Offers the console's screen as a print target and prints whole lines through it.
 */
#include "textio/console/screen_print.h"
#include "textio/format/print.h"

#include "textio/console/console.h"

namespace kestrel {

PrintTarget& screenTarget() { return console().screen(); }

void printLine(std::string_view text) { printItem(screenTarget(), text, Separator::kEnd); }

}  // namespace kestrel
