// Runs of the command-line tools on an arbitrary data base, shared by the
// check fuzz target and the tests that replay its corpus. What must never
// happen is a crash, a sanitizer report, a hang, a change to the files the
// tools only read, or an exit status no tool defines for its outcome.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kestrel::fuzz {

struct ToolRunOutcome {
  int info = -1;
  int check = -1;
  int draw = -1;
  bool jsonParses = false;
  std::vector<std::string> changedInputs;
  // Where draw drew: whether it left out the entries info counts as damaged,
  // both judging by the one rule.
  bool readersAgree = true;
  // Whether the outcome is one the tools allow on any input: info and its
  // JSON always succeed, check finds faults or none, draw draws or refuses,
  // and info and draw judge the entries alike.
  bool sound() const;
};

// The input is split into IN.NDX, IN.LSF and IN.NOD as the data base fuzz
// target splits it: two bytes (little-endian) give the length of the index
// part, which follows them; two more that of the coordinate part (each
// length taken modulo what is left); the rest is the node file, unless
// runConditionsOf leaves it out. Then info --json, check and a small PNG of
// draw run on IN, in the current directory, draw under the size limit the
// conditions set.
ToolRunOutcome runToolsOnDataBase(std::span<const std::uint8_t> input);

// The input as a text file for the 500 codes, IN.TXT, whose words draw
// writes beside the 40 text entries of a data base of its own (numbered 0
// to 39, one of them 1.5 and one -3) on a small PNG and a PDF: each draws
// or refuses the file (status 0 or 2), and the file is left as it was.
struct TextsRunOutcome {
  int png = -1;
  int pdf = -1;
  bool changedInput = false;
  bool sound() const { return (png == 0 || png == 2) && pdf == png && !changedInput; }
};
TextsRunOutcome runDrawWithTexts(std::span<const std::uint8_t> input);

}  // namespace kestrel::fuzz
