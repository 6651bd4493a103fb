// The fixed file numbers of a menu run.
#pragma once

namespace kestrel {

inline constexpr int kInputIndexFile = 1;       // also the ASCII file read, the text file of the 500 codes
inline constexpr int kInputCoordinateFile = 2;
inline constexpr int kOutputIndexFile = 3;      // also the ASCII file written by the export
inline constexpr int kOutputCoordinateFile = 4;
inline constexpr int kBorderIndexFile = 5;
inline constexpr int kBorderCoordinateFile = 6;
inline constexpr int kNodeFileNumber = 7;

}  // namespace kestrel
