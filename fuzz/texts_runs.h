// The file of numbered texts that `kestrel text` reads, on arbitrary bytes:
// shared by its fuzz target and the test that replays its corpus.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kestrel::fuzz {

// Parses the input as a file of numbered texts and, where it is taken,
// writes its records to OUT.TXT in the current directory. Gives what went
// wrong with what was taken ("" when nothing did): numbers that do not
// increase, texts the menu's line input could not have typed, a refusal
// that does not name its line.
std::string runTexts(std::span<const std::uint8_t> input);

}  // namespace kestrel::fuzz
