/*
 * Finds or spells the coordinate and node paths that go with an index path. The last four
 * characters of that path serve as the pattern for the letter case, so the functions that cut them
 * off need a path at least that long. newDataBasePaths only spells names, existingDataBasePaths
 * accepts only files found on disk, and dataBasePathsOf takes a found file first and a spelt name
 * otherwise.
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
  std::string result = extension;
  // Starts at 1 to pass over the dot. With model ".Ndx", ".LSF" becomes ".Lsf": N leaves L as it
  // is, d and x lower S and F.
  for (std::size_t i = 1; i < result.size(); ++i) {
    if (std::islower(static_cast<unsigned char>(model[i]))) result[i] = char(std::tolower(result[i]));
  }
  return result;
}

bool isRegularFile(const std::string& path) {
  // With the error code given, a path that cannot be examined counts as no file instead of raising
  // an exception.
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// The sibling of `indexPath` with `extension` that exists, or an empty string.
std::string existingSibling(const std::string& indexPath, const std::string& extension) {
  std::string base = indexPath.substr(0, indexPath.size() - kExtensionLength);
  std::string indexExtension = indexPath.substr(indexPath.size() - kExtensionLength);
  // The index's own letter case goes first, so it wins where the folder holds several spellings.
  for (const std::string& candidate : {inCaseOf(indexExtension, extension), upper(extension), lower(extension)}) {
    if (isRegularFile(base + candidate)) return base + candidate;
  }
  std::filesystem::path basePath(base);
  std::filesystem::path folder = basePath.parent_path().empty() ? "." : basePath.parent_path();
  // The whole name is compared in upper case, so the base name may differ in case too:
  // "Harbour.ndx" also finds "HARBOUR.LSF".
  std::string wanted = upper(basePath.filename().string() + extension);
  std::error_code error;
  // A folder that cannot be listed ends the search with an empty result.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (upper(it->path().filename().string()) == wanted && isRegularFile(it->path().string())) {
      // Joined to the parent as given, not to ".", so a bare index name gives a bare sibling name.
      return (basePath.parent_path() / it->path().filename()).string();
    }
  }
  return {};
}

}  // namespace

bool hasIndexExtension(const std::string& path) {
  // The size must exceed four: ".NDX" alone has no base name. The test also keeps the substr start
  // from wrapping below zero.
  return path.size() > kExtensionLength && upper(path.substr(path.size() - kExtensionLength)) == ".NDX";
}

DataBasePaths newDataBasePaths(const std::string& indexPath) {
  std::string base = indexPath.substr(0, indexPath.size() - kExtensionLength);
  std::string extension = indexPath.substr(indexPath.size() - kExtensionLength);
  return {indexPath, base + inCaseOf(extension, ".LSF"), base + inCaseOf(extension, ".NOD")};
}

std::optional<DataBasePaths> existingDataBasePaths(const std::string& indexPath) {
  std::string coordinates = existingSibling(indexPath, ".LSF");
  if (coordinates.empty()) return std::nullopt;
  return DataBasePaths{indexPath, coordinates, existingSibling(indexPath, ".NOD")};
}

DataBasePaths dataBasePathsOf(const std::string& name) {
  // A base name gets upper-case extensions without a look at the disk. The node path is never
  // empty here, unlike that of existingDataBasePaths.
  if (!hasIndexExtension(name)) return {name + ".NDX", name + ".LSF", name + ".NOD"};
  DataBasePaths spelt = newDataBasePaths(name);
  std::string coordinates = existingSibling(name, ".LSF");
  std::string nodes = existingSibling(name, ".NOD");
  return {name, coordinates.empty() ? spelt.coordinates : coordinates, nodes.empty() ? spelt.nodes : nodes};
}

}  // namespace kestrel
