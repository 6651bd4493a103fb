/*
 * Sends printing through the general print routines with the console's screen as their target.
 */
#include "console/screen_print.h"
#include "text/print.h"

#include "console/console.h"

namespace kestrel {

PrintTarget& screenTarget() { return console().screen(); }

void printLine(std::string_view text) { printItem(screenTarget(), text, Separator::kEnd); }

}  // namespace kestrel
