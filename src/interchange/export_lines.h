// The lines the export writes for a run of entries, formatted away from the
// text file, so that several runs can be formatted at once on other threads
// and written in order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/block_file.h"
#include "text/format_strings.h"

namespace kestrel {

struct ExportFormats {
  FormatDescription title;
  FormatDescription corner;
  FormatDescription entry;
  FormatDescription position;
};
const ExportFormats& exportFormats();

// The lines of entries `begin` up to `end` as the export pass for `code`
// writes them, each ended by CR LF, with the length of each line before its
// CR LF. `end` is where the lines stop: the whole run, or the first entry
// that only the record routines can say what to do with (a position count
// out of range, record numbers that are no whole numbers below 2^24, records
// that cannot be read), or the entry after the one that took the text past
// `textLimit` bytes. The input is read into memory of the run's own.
struct ExportLines {
  std::string text;
  std::vector<std::uint16_t> textLengths;
  std::uint32_t end = 0;
  // The entry lines and position lines among them, and the numbers that did
  // not fit their fields (each written in the "%" form).
  std::uint64_t entries = 0;
  std::uint64_t positions = 0;
  std::uint64_t unfitNumbers = 0;
  std::vector<std::uint8_t> entryWindow;  // the run's reading of the input (see WindowedReads)
  std::vector<std::uint8_t> positionWindow;
};
// `room` gives its memory to the result, so that runs can reuse it.
ExportLines formatExportLines(const BlockFileReads& entries, const BlockFileReads& positions, std::uint32_t begin,
                              std::uint32_t end, float code, std::size_t textLimit, ExportLines room = {});

// What the quick path of the entry line's 6-place field (position false) or
// of the position line's "###.###" field writes for `value`, or "" where it
// leaves the field to the format-string printing: for tests against
// the format-string printing.
std::string plainFieldTextForTest(float value, bool position);

// The numbers of printed interchange lines that did not fit their fields:
// outside the title line every "%" stands before one such number.
std::uint64_t unfitNumbersIn(std::string_view lines);

}  // namespace kestrel
