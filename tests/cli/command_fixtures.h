// What the tests of the commands share: runs of the built program with
// arguments, the sample map imported by the menu, larger made-up data bases,
// and the files of a folder to compare.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kestrel::cli::test {

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// The built program with these arguments (words for /bin/sh), in the
// current directory; `prefix` runs before it in the same shell ("ulimit -f 8;").
ProgramRun runCommand(const std::string& arguments, const std::string& prefix = "");

// examples/harbour.txt and border.txt, imported by the menu as HARBOUR and
// BORDER, in the current directory.
void makeSampleMap();

// `entries` entries of line-work, points, sets, polygons and texts on a
// small grid, so that many lines share their ends, written as base.NDX and
// base.LSF with the node file the builder makes (base.NOD).
void writeMadeUpDataBase(const std::string& base, int entries, unsigned seed);

// The regular files of a folder (not those whose names begin with "."), by
// name, with their bytes.
std::map<std::string, std::string> filesIn(const std::string& folder);
// The names of the files whose names begin with ".": temporaries left behind.
std::vector<std::string> hiddenFilesIn(const std::string& folder);

bool contains(const std::string& text, const std::string& part);

}  // namespace kestrel::cli::test
