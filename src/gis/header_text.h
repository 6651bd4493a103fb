// The title and the corners of a data base as the text of dataset metadata
// and creation options, and the rounding of GIS numbers to the singles the
// files hold.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "database/data_base.h"

namespace kestrel::gis {

// The title's 8 bytes without the zero bytes that end a shorter title.
std::string titleText(const DataBaseTitle& title);

// "x y", each as messageNumber writes it: decimals that read back as the very same singles.
std::string cornerText(Position corner);
// One number; none when the text is not that.
std::optional<float> parseSingle(std::string_view text);
// Two numbers separated by blanks or a comma; none when the text is not that.
std::optional<Position> parseCorner(std::string_view text);
// Eight numbers, x and y of corners 1 to 4, separated by blanks or commas.
std::optional<CornerPositions> parseCorners(std::string_view text);

// The nearest single, or none when it is not a number or lies outside what
// the operations can work with (magnitudes of 2^125 and more, which check
// calls faults, and those a file cannot hold).
std::optional<float> nearestStoredSingle(double value);

}  // namespace kestrel::gis
