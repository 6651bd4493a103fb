// Printing on the screen of the run's console.
#pragma once

#include <string_view>

#include "text/print_target.h"

namespace kestrel {

// The screen of the console, as a print target.
PrintTarget& screenTarget();

// A string alone on the screen, followed by a line end.
void printLine(std::string_view text);

}  // namespace kestrel
