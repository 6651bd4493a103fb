// The files of one output written under temporary names in the folders of
// their final names, and put in place by renaming once they are whole; a
// failed or interrupted run leaves what the final names held untouched,
// and its temporaries are removed. A run killed outright leaves at most
// temporaries (".NAME.kestrel-XXXXXX"), never a file under a final name
// that is not whole. Several files are put in place under a note of what
// is renamed to what (".NAME.kestrel-put" beside the first), so that a run
// killed between the renames leaves the note, and the next command that
// opens those files finishes the renames before anything else.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrel::cli {

using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;  // device, inode
// The file on disk a path names, or none when there is none.
std::optional<FileIdentity> identityOf(const std::string& path);

// Finishes putting in place what a killed run left noted beside `path` (the
// first file of an output), if anything.
void finishPuttingInPlace(const std::string& path);

struct InputFile {
  std::string path;
  FileIdentity identity;
};

struct OutputRules {
  bool overwrite = false;  // an existing output may be replaced
  mode_t umask = 022;      // for the modes of new files, as opening them would give
  std::vector<InputFile> inputs;  // files the output may never be
};

class StagedOutput {
 public:
  // Refuses, raising with a message naming the file, a final name that
  // exists without rules.overwrite, that is not a regular file, or that is
  // one of the inputs on disk; then makes an empty temporary for each, with
  // the mode the final file has (a new one: 0666 less the umask).
  StagedOutput(std::vector<std::string> finals, const OutputRules& rules);
  ~StagedOutput();
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  const std::string& temporary(std::size_t i) const { return files_[i].temporary; }
  const std::string& final(std::size_t i) const { return files_[i].final; }
  // The temporary starts as a copy of what the final name holds.
  void copyFinal(std::size_t i);
  // Renames every temporary to its final name, under the OutputLock.
  void putInPlace();

 private:
  struct Staged {
    std::string final;
    std::string temporary;
  };
  void removeTemporaries();

  std::vector<Staged> files_;
  bool placed_ = false;  // the temporaries are in place, or left for the note
};

}  // namespace kestrel::cli
