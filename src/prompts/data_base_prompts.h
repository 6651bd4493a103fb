// The prompts that name, test and open the input and the output data base of
// a menu operation, on the numbered files of the menu run. Each clears the
// screen once, asks for a base name and opens the data base it names; an
// empty name abandons the prompt and opens nothing.
#pragma once

#include <optional>
#include <string>

#include "database/data_base_files.h"
#include "numbered_files/file_table.h"

namespace kestrel {

struct NamedDataBase {
  std::string name;  // the base name as typed
  DataBaseFiles files;
};

// Opens the index file as file 1 (20-byte records) and the coordinate file as
// file 2 (8-byte records), for reading alone: a missing coordinate file reads
// as an empty one and is not created. A name whose ".NDX" cannot be read is
// reported and asked for again.
std::optional<NamedDataBase> askInputDataBase(FileTable& table);
// Opens files 3 and 4, with the writer's lock. An existing data base is used
// only when the operator confirms with Y; the data base open as `input` is
// refused, and so is one whose files the run holds open otherwise or another
// run is writing (reported as File already open and Permission denied).
std::optional<NamedDataBase> askOutputDataBase(FileTable& table, const NamedDataBase* input = nullptr);
// Starts the output's three files empty, once the operation goes on to
// write it, so that nothing of a data base written over outlasts it.
void emptyOutputDataBase(const NamedDataBase& output);

// Closes both data bases of an operation, whichever of them is open.
void closeDataBases(FileTable& table);

struct DataBasePair {
  NamedDataBase input;
  NamedDataBase output;
};
// Asks for the input data base, then for the output data base. When either
// answer is empty the operation does not go on: whatever was opened is closed
// again and there are none. Otherwise the output starts empty.
std::optional<DataBasePair> askDataBases(FileTable& table);

// The closing line of an operation that wrote a data base:
// "OUTPUT DATA BASE HAS ", the count in the numeric print format, " ENTRIES".
void printOutputEntryCount(float entryCount);

}  // namespace kestrel
