// libFuzzer target: see runTexts in texts_runs.h.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzz_main.h"
#include "texts_runs.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kestrel::fuzz::enterScratchDirectory(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty string means no fault; anything else aborts, which libFuzzer takes as a crash and so
  // keeps the input.
  if (!kestrel::fuzz::runTexts({data, size}).empty()) std::abort();
  return 0;
}
