/*
 * Works out the paths of a data base's files from a base name or from the path of its index file.
 * Names are either put together without looking at the disk or searched for among existing files,
 * whatever the letter case of their extensions. The search sees the disk only through a
 * FileLookup, and an empty path in a result means that no such file was found.
 */
#include "database/data_base_paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace kestrel {

namespace {

constexpr std::size_t kExtensionLength = 4;  // ".NDX"

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return text;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// `extension` (upper case, as ".LSF") in the letter case of `model`, letter by letter.
std::string inCaseOf(const std::string& model, const std::string& extension) {
  // The dot at index 0 is kept, and `model` must be at least as long as `extension`: model ".Ndx"
  // turns ".LSF" into ".Lsf".
  std::string result = extension;
  for (std::size_t i = 1; i < result.size(); ++i) {
    if (std::islower(static_cast<unsigned char>(model[i]))) result[i] = char(std::tolower(result[i]));
  }
  return result;
}

// The sibling of `indexPath` with `extension` that exists, or an empty string.
std::string existingSibling(const std::string& indexPath, const std::string& extension, const FileLookup& lookup) {
  // The path needs at least four characters: with fewer, the subtraction wraps around and the
  // substr of the next line throws std::out_of_range.
  std::string base = indexPath.substr(0, indexPath.size() - kExtensionLength);
  std::string indexExtension = indexPath.substr(indexPath.size() - kExtensionLength);
  // The index file's own letter case goes first, so where both "a.lsf" and "a.LSF" exist, "a.ndx"
  // gets "a.lsf".
  for (const std::string& candidate : {inCaseOf(indexExtension, extension), upper(extension), lower(extension)}) {
    if (lookup.isFile(base + candidate)) return base + candidate;
  }
  // Last resort: the folder's names are compared with case ignored in the base as well, so
  // "Map.NDX" can find "mAP.lsF". Of several matches, the first one listed wins.
  std::filesystem::path basePath(base);
  std::string folder = basePath.parent_path().empty() ? "." : basePath.parent_path().string();
  std::string wanted = upper(basePath.filename().string() + extension);
  for (const std::string& name : lookup.namesIn(folder)) {
    std::string path = (basePath.parent_path() / name).string();
    if (upper(name) == wanted && lookup.isFile(path)) return path;
  }
  return {};
}

}  // namespace

DataBasePaths menuDataBasePaths(const std::string& baseName) {
  return {baseName + kIndexExtension, baseName + kCoordinateExtension, baseName + kNodeExtension,
          baseName + kProjectionExtension, baseName};
}

FileLookup localFileLookup() {
  return {[](const std::string& path) {
            // With an error_code the call does not throw for a path it cannot examine; it answers
            // false.
            std::error_code error;
            return std::filesystem::is_regular_file(path, error);
          },
          [](const std::string& folder) {
            std::vector<std::string> names;
            std::error_code error;
            // A folder that cannot be opened gives no names, and an error midway ends the list
            // with the names read so far.
            for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
              names.push_back(it->path().filename().string());
            }
            return names;
          }};
}

bool hasIndexExtension(const std::string& path) {
  // The strict comparison demands a base before the extension, so ".NDX" alone is refused.
  return path.size() > kExtensionLength && upper(path.substr(path.size() - kExtensionLength)) == ".NDX";
}

DataBasePaths newDataBasePaths(const std::string& indexPath) {
  std::string base = indexPath.substr(0, indexPath.size() - kExtensionLength);
  std::string extension = indexPath.substr(indexPath.size() - kExtensionLength);
  return {indexPath, base + inCaseOf(extension, kCoordinateExtension), base + inCaseOf(extension, kNodeExtension),
          base + inCaseOf(extension, kProjectionExtension), indexPath};
}

std::string indexPathOpenedByBaseName(const std::string& indexPath) {
  return indexPath.substr(0, indexPath.size() - kExtensionLength) + kIndexExtension;
}

std::optional<DataBasePaths> existingDataBasePaths(const std::string& indexPath, const FileLookup& lookup) {
  std::string coordinates = existingSibling(indexPath, kCoordinateExtension, lookup);
  // Coordinates are required; a missing node or projection file only leaves its path empty.
  if (coordinates.empty()) return std::nullopt;
  return DataBasePaths{indexPath, coordinates, existingSibling(indexPath, kNodeExtension, lookup),
                       existingSibling(indexPath, kProjectionExtension, lookup), indexPath};
}

DataBasePaths dataBasePathsOf(const std::string& name) {
  FileLookup local = localFileLookup();
  if (!hasIndexExtension(name)) {
    DataBasePaths paths = menuDataBasePaths(name);
    // Coordinate and node paths stay even when no such file exists; only the projection path is
    // cleared.
    if (!local.isFile(paths.projection)) paths.projection.clear();
    return paths;
  }
  DataBasePaths spelt = newDataBasePaths(name);
  std::string coordinates = existingSibling(name, kCoordinateExtension, local);
  std::string nodes = existingSibling(name, kNodeExtension, local);
  // Files not found fall back to names in the index extension's letter case, so a caller can still
  // create them or name them in an error; the projection path has no such fallback.
  return {name, coordinates.empty() ? spelt.coordinates : coordinates, nodes.empty() ? spelt.nodes : nodes,
          existingSibling(name, kProjectionExtension, local), name};
}

}  // namespace kestrel
