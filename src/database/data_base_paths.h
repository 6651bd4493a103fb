// The three files of a data base named by the path of its index file, in
// any letter case of its extension, or by a base name as the menu takes it:
// the coordinate and node files share the index's base name.
#pragma once

#include <optional>
#include <string>

namespace kestrel {

struct DataBasePaths {
  std::string index;        // ".NDX"
  std::string coordinates;  // ".LSF"
  std::string nodes;        // ".NOD"
};

// Whether the path ends in ".NDX" in any letter case.
bool hasIndexExtension(const std::string& path);

// For a new data base: the other two extensions in the letter case the index's
// extension has, letter by letter ("new.ndx" gives "new.lsf" and "new.nod").
DataBasePaths newDataBasePaths(const std::string& indexPath);

// For an existing data base: its coordinate file beside the index, in the
// index's letter case, upper or lower case, or failing those any letter case
// the folder holds; none when there is no such file. The node file is looked
// for the same way; when there is none its path is left empty.
std::optional<DataBasePaths> existingDataBasePaths(const std::string& indexPath);

// For a data base named as the menu names it ("HARBOUR": HARBOUR.NDX, .LSF and
// .NOD) or by the path of its index file: where the coordinate or node file
// is not found beside the index, its name spelt in the index's letter case.
DataBasePaths dataBasePathsOf(const std::string& name);

}  // namespace kestrel
