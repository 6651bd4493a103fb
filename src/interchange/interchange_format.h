// The four line formats of the ASCII interchange file: the title, the four
// corners, one line per entry and one line per position. Every line ends
// with CR LF; numbers are rounded half away from zero into their fields.
#pragma once

namespace kestrel {

inline constexpr char kTitleLineFormat[] = "\\      \\";
inline constexpr char kCornerLineFormat[] = "###.### ###.###";
// Entry number, positionCount, code, valueA, valueB.
inline constexpr char kEntryLineFormat[] = "###### #### #### ###### ######";
inline constexpr char kPositionLineFormat[] = "               ###.###   ###.###";

}  // namespace kestrel
