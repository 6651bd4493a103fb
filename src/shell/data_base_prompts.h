// The prompts that name, test and open the input and the output data base.
// Each clears the screen once, asks for a base name and returns it; an empty
// name abandons the prompt and opens nothing.
#pragma once

#include <optional>
#include <string>

namespace kestrel {

// Opens the index file as file 1 (20-byte records) and the coordinate file as
// file 2 (8-byte records). A name whose ".NDX" cannot be read is reported and
// asked for again.
std::string askInputDataBase();
// Opens files 3 and 4. An existing data base is used only when the operator
// confirms with Y; the data base open as input is refused.
std::string askOutputDataBase();

// Closes both data bases of an operation, whichever of them is open.
void closeDataBases();

struct DataBaseNames {
  std::string input;
  std::string output;
};
// Asks for the input data base, then for the output data base. When either
// answer is empty the operation does not go on: whatever was opened is closed
// again and there are no names.
std::optional<DataBaseNames> askDataBases();

// The closing line of an operation that wrote a data base:
// "OUTPUT DATA BASE HAS ", the count in the numeric print format, " ENTRIES".
void printOutputEntryCount(float entryCount);

}  // namespace kestrel
