// Numbers as the tools print them: whole numbers without a fraction, others
// in the fewest digits that read back as the same single.
#pragma once

#include <string>

namespace kestrel::tools {

std::string plainNumber(double value);

}  // namespace kestrel::tools
