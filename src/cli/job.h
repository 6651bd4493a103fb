// One run of a command: an operation on one input, written to one output,
// and what came of it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/staged_output.h"

namespace kestrel::cli {

enum class Verb { kSelect, kExport, kImport, kTrim, kRotate, kFragment, kText };
const char* verbName(Verb verb);

// What the menu would be told after the data base prompts.
struct OperationChoices {
  Verb verb = Verb::kSelect;
  std::vector<float> codes;  // select, export: in the order given
  bool all = false;          // select, export: every entry (the menu's -1)
  std::string border;        // trim: the border data base
  float degrees = 0;         // rotate
  std::string texts;         // text: the file of numbered texts
  bool append = false;       // text: continue the file
};

struct Job {
  std::string input;   // a data base, or the file import reads; empty for text
  std::string output;  // a data base, or the file export and text write
};

struct JobResult {
  Job job;
  int status = 0;  // an exit status (exit_status.h)
  // A refusal or failure: its message, its error number, and the input
  // entry it happened in where the operation tells it.
  std::string message;
  int errorNumber = 0;
  std::optional<float> entry;
  // What was read and written.
  std::optional<float> entriesRead;
  std::optional<float> entriesWritten;
  std::optional<float> positions;
  std::optional<int> nodes;
  std::optional<int> texts;
  std::map<std::string, std::uint64_t> warnings;  // by kind
  double seconds = 0;
  // The output is in place: what failed after it is its spatial reference.
  bool placed = false;
};

}  // namespace kestrel::cli
