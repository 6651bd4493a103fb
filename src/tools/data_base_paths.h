// The three files of a data base named on the command line: a base name as
// the menu takes it ("HARBOUR" gives HARBOUR.NDX, .LSF and .NOD), or the path
// of its index file in any letter case ("maps/harbour.ndx").
#pragma once

#include <string>

namespace kestrel::tools {

struct DataBasePaths {
  std::string name;  // as given
  std::string index;
  std::string coordinates;
  std::string nodes;
};

// For the path of an index file the other two share its base name; their
// extensions are spelt in the letter case of the one given (".ndx" gives
// ".lsf"), unless only the upper-case or the lower-case file exists.
DataBasePaths dataBasePaths(const std::string& name);

}  // namespace kestrel::tools
