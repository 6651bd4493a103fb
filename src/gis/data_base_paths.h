// The three files of a data base, named from the path of its index file: the
// coordinate and node files share its base name.
#pragma once

#include <optional>
#include <string>

namespace kestrel::gis {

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

}  // namespace kestrel::gis
