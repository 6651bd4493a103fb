#include "shell/operations.h"

namespace kestrel {

// Not built yet: returns to the menu at once.
void formatTextFile() {}

}  // namespace kestrel
