// A data base as named on the command line: a base name as the menu takes it
// ("HARBOUR" gives HARBOUR.NDX, .LSF and .NOD), or the path of its index file
// in any letter case ("maps/harbour.ndx"), with the paths of its three files.
#pragma once

#include <string>

#include "database/data_base_paths.h"

namespace kestrel::tools {

struct DataBasePaths : kestrel::DataBasePaths {
  std::string name;  // as given
};

inline DataBasePaths dataBasePaths(const std::string& name) { return {kestrel::dataBasePathsOf(name), name}; }

}  // namespace kestrel::tools
