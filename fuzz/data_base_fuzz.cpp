// libFuzzer target: see runOnDataBase in fuzz_runs.h.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzz_main.h"
#include "fuzz_runs.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kestrel::fuzz::enterScratchDirectory(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kestrel::fuzz::RunOutcome outcome = kestrel::fuzz::runOnDataBase({data, size});
  // A run that changed a file it only reads has damaged the user's data.
  if (!outcome.changedInputs.empty()) std::abort();
  return 0;
}
