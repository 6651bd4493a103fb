// How a number reads in what the libraries, the tools and the driver tell
// people (messages, warnings, reports): one form everywhere, so that one
// value prints one way.
#pragma once

#include <string>

namespace kestrel {

// Whole numbers below 10^15 in plain digits, without a fraction or an
// exponent (-0 as 0); any other value in the fewest digits that read back as
// the same single where it is one, else as the same double.
std::string messageNumber(double value);

}  // namespace kestrel
