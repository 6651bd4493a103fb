#include "fuzz_main.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace kestrel::fuzz {

void enterScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) {
    std::perror("kestrel fuzz: scratch directory");
    std::abort();
  }
}

}  // namespace kestrel::fuzz
