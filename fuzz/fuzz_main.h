// What every fuzz target does once per process: work in a scratch directory
// of its own, so the files the runs write never land anywhere else.
#pragma once

namespace kestrel::fuzz {

void enterScratchDirectory();

}  // namespace kestrel::fuzz
