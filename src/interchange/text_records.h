// Writing the records of the keyed text file for the 500 codes (its layout:
// text/text_entry_file.h); a record of no text is its terminator
// line alone. Each line is flushed as it is written, so a failure part way
// keeps the lines before it.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/text_file.h"

namespace kestrel {

// The number after `number`; Overflow past 32767.
std::int16_t nextTextNumber(std::int16_t number);
// The records a text file holds: one for every "EOT" field in it.
std::int16_t countTextRecords(TextFile& file);

void writeFirstTextLine(TextFile& file, std::int16_t number, std::string_view text);
void writeContinuationTextLine(TextFile& file, std::string_view text);
void endTextRecord(TextFile& file);

}  // namespace kestrel
