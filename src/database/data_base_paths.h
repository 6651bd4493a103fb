// Every rule for the names of a data base's files. The index file (".NDX"),
// the coordinate file (".LSF") and the node file (".NOD") share a base name,
// and so does the optional spatial reference file (".PRJ", well-known text)
// beside them. Three readers name them three ways: the menu takes a base
// name exactly as typed and adds the extensions in upper case; the tools take
// that or the path of the index file in any letter case; the GIS driver opens
// an index file by its path, its siblings found in any case, and names a new
// data base's files in the case of the index's extension.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrel {

inline constexpr char kIndexExtension[] = ".NDX";
inline constexpr char kCoordinateExtension[] = ".LSF";
inline constexpr char kNodeExtension[] = ".NOD";
inline constexpr char kProjectionExtension[] = ".PRJ";

struct DataBasePaths {
  std::string index;        // ".NDX"
  std::string coordinates;  // ".LSF"
  std::string nodes;        // ".NOD"
  // ".PRJ": the spatial reference of the positions; empty for an existing
  // data base that has none.
  std::string projection = {};
  // The data base as it was named: a base name, or the path of its index file.
  std::string name = {};
};

// The menu's rule: the base name as typed with the four extensions in upper
// case ("harbour" gives harbour.NDX, and does not find HARBOUR.NDX).
DataBasePaths menuDataBasePaths(const std::string& baseName);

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

// The tools' rule, for a data base named as the menu names it ("HARBOUR":
// its files by the menu's rule, the spatial reference file only where there
// is one) or by the path of its index file: where the coordinate or node
// file is not found beside the index, its name spelt in the index's letter
// case; the spatial reference file is left empty when there is none.
DataBasePaths dataBasePathsOf(const std::string& name);

}  // namespace kestrel
