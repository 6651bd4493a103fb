/*
 * Derives the index, coordinate and node paths of a data base from one name. A bare name gets the
 * fixed extensions without a look at the disk; one that already ends in the index extension, in
 * any mix of case, stays the index path, and its companions are looked up on disk.
 */
#include "tools/data_base_paths.h"

#include <sys/stat.h>

#include <cctype>

#include "database/coordinate_file_format.h"
#include "database/index_file_format.h"
#include "database/node_file_format.h"

namespace kestrel::tools {

namespace {

bool hasIndexExtension(const std::string& name) {
  constexpr std::size_t length = sizeof kIndexExtension - 1;
  // A name that is nothing but the extension leaves no base, so it counts as bare.
  if (name.size() <= length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(name[name.size() - length + i]);
    if (std::toupper(c) != static_cast<unsigned char>(kIndexExtension[i])) return false;
  }
  return true;
}

bool exists(const std::string& path) {
  struct stat info {};
  // Any stat failure, such as a directory that may not be searched, reads as absent.
  return ::stat(path.c_str(), &info) == 0;
}

// `extension` (upper case) spelt letter by letter in the case of `given`.
std::string inCaseOf(const std::string& given, const char* extension) {
  std::string spelt(extension);
  for (std::size_t i = 0; i < spelt.size() && i < given.size(); ++i) {
    if (std::islower(static_cast<unsigned char>(given[i]))) {
      spelt[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(spelt[i])));
    }
  }
  return spelt;
}

std::string companion(const std::string& base, const std::string& givenExtension, const char* extension) {
  std::string lower = inCaseOf(".xxx", extension);
  // The case of the given extension is tried first, then upper, then lower; if none exists the
  // first is still returned, so the path may name no file.
  for (const std::string& candidate : {inCaseOf(givenExtension, extension), std::string(extension), lower}) {
    if (exists(base + candidate)) return base + candidate;
  }
  return base + inCaseOf(givenExtension, extension);
}

}  // namespace

DataBasePaths dataBasePaths(const std::string& name) {
  if (!hasIndexExtension(name)) {
    return {name, name + kIndexExtension, name + kCoordinateExtension, name + kNodeExtension};
  }
  std::size_t cut = name.size() - (sizeof kIndexExtension - 1);
  std::string base = name.substr(0, cut);
  std::string given = name.substr(cut);
  return {name, name, companion(base, given, kCoordinateExtension), companion(base, given, kNodeExtension)};
}

}  // namespace kestrel::tools
