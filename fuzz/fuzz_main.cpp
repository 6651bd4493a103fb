/*
 * Rewrites the fuzzer's arguments with absolute paths, then moves the process into a fresh
 * temporary directory. The order matters: relative paths resolve against the current directory,
 * which the move changes.
 */
#include "fuzz_main.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::fuzz {

namespace {

constexpr std::string_view kPathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-features_dir="};

std::string absolutePath(std::string_view path) { return std::filesystem::absolute(std::string(path)).string(); }

// The argument with its path made absolute; unchanged when it names none.
std::string withAbsolutePath(std::string_view argument) {
  if (argument.empty()) return std::string(argument);
  if (argument.front() != '-') return absolutePath(argument);
  for (std::string_view flag : kPathFlags) {
    // Started in /w, -dict=a.txt becomes -dict=/w/a.txt, while -runs=10 matches no prefix and
    // passes through.
    if (argument.starts_with(flag) && argument.size() > flag.size()) {
      return std::string(flag) + absolutePath(argument.substr(flag.size()));
    }
  }
  return std::string(argument);
}

}  // namespace

void enterScratchDirectory(int* argc, char*** argv) {
  // Static, because the caller goes on using *argv after the return. The pointers are taken only
  // once the strings are all in place, since growth of the vector could move their characters.
  static std::vector<std::string> arguments;
  static std::vector<char*> pointers;
  for (int i = 0; i < *argc; ++i) arguments.push_back(i == 0 ? (*argv)[0] : withAbsolutePath((*argv)[i]));
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  *argv = pointers.data();

  std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) {
    std::perror("kestrel fuzz: scratch directory");
    std::abort();
  }
}

}  // namespace kestrel::fuzz
