// libFuzzer target: see runDrawWithTexts in tool_runs.h.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzz_main.h"
#include "tool_runs.h"

// Cairo's text keeps fontconfig's patterns of the font it chose until the
// process ends; LeakSanitizer reports them, though they are no leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kestrel::fuzz::enterScratchDirectory(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!kestrel::fuzz::runDrawWithTexts({data, size}).sound()) std::abort();
  return 0;
}
