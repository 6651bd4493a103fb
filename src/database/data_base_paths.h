// The files of a data base named by the path of its index file, in any
// letter case of its extension, or by a base name as the menu takes it: the
// coordinate and node files share the index's base name, and so does the
// optional spatial reference file (".PRJ", well-known text) beside them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrel {

struct DataBasePaths {
  std::string index;        // ".NDX"
  std::string coordinates;  // ".LSF"
  std::string nodes;        // ".NOD"
  // ".PRJ": the spatial reference of the positions; empty for an existing
  // data base that has none.
  std::string projection = {};
};

// How the files beside an index file are looked for: the local file system
// by default; the GIS driver gives its virtual file systems.
struct FileLookup {
  std::function<bool(const std::string& path)> isFile;
  // The names (no folder) of what a folder holds; none when it cannot be read.
  std::function<std::vector<std::string>(const std::string& folder)> namesIn;
};
FileLookup localFileLookup();

// Whether the path ends in ".NDX" in any letter case.
bool hasIndexExtension(const std::string& path);

// For a new data base: the other extensions in the letter case the index's
// extension has, letter by letter ("new.ndx" gives "new.lsf" and "new.nod").
DataBasePaths newDataBasePaths(const std::string& indexPath);

// The index path under which a new data base can be opened by its base name
// in the menu and the tools: the base with ".NDX", whatever letter case the
// path gave its extension ("maps/roads.ndx" gives "maps/roads.NDX").
std::string indexPathOpenedByBaseName(const std::string& indexPath);

// For an existing data base: its coordinate file beside the index, in the
// index's letter case, upper or lower case, or failing those any letter case
// the folder holds; none when there is no such file. The node file and the
// spatial reference file are looked for the same way; when there is none
// their paths are left empty.
std::optional<DataBasePaths> existingDataBasePaths(const std::string& indexPath,
                                                   const FileLookup& lookup = localFileLookup());

// For a data base named as the menu names it ("HARBOUR": HARBOUR.NDX, .LSF,
// .NOD and .PRJ) or by the path of its index file: where the coordinate or
// node file is not found beside the index, its name spelt in the index's
// letter case; the spatial reference file is left empty when there is none.
DataBasePaths dataBasePathsOf(const std::string& name);

}  // namespace kestrel
