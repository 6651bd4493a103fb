/*
 * Opens the files a command reads and stages those it writes. Inputs are checked before they are
 * opened, so that a refusal can name the file. Outputs are written to the temporaries of a
 * StagedOutput and get their final names through putInPlace, so the order is to construct, write,
 * close and then put in place.
 */
#include "cli/command_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "database/node_file_format.h"
#include "errors/run_error.h"
#include "files/file_errors.h"
#include "files/random_file.h"

namespace kestrel::cli {

namespace {

DataBasePaths checkedInputPaths(const std::string& name) {
  // The paths are worked out again after this call instead of being reused, so that they match the
  // files as it leaves them.
  finishPuttingInPlace(dataBasePathsOf(name).index);
  DataBasePaths paths = dataBasePathsOf(name);
  checkReadable(paths.index);
  checkReadable(paths.coordinates);
  // The node file is optional, but one that exists must be readable too.
  if (identityOf(paths.nodes)) checkReadable(paths.nodes);
  return paths;
}

// A new data base's files: those it replaces where its index exists, else
// named as its index is spelt.
std::vector<std::string> outputPaths(const std::string& name) {
  DataBasePaths paths =
      hasIndexExtension(name) && !identityOf(name) ? newDataBasePaths(name) : dataBasePathsOf(name);
  // This order fixes the indexes used with staged_: 0 for the index, 1 for the coordinates, 2 for
  // the nodes.
  return {paths.index, paths.coordinates, paths.nodes};
}

void addOnDisk(std::vector<InputFile>& files, const std::string& path) {
  if (std::optional<FileIdentity> identity = identityOf(path)) files.push_back({path, *identity});
}

int openText(const std::string& path, int flags) {
  // No caller passes O_CREAT, so a missing file is refused here and not created.
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) {
    int number = openErrorNumber(errno, path);
    raiseError(number, "cannot open " + path + ": " + std::string(errorMessage(number)));
  }
  return fd;
}

}  // namespace

void checkReadable(const std::string& path) {
  int refusal = probeReadable(path);
  struct stat info {};
  // Opening a directory for reading can succeed, so the file type is tested as well; a file that
  // stat no longer finds gets the same refusal.
  if (refusal == 0 && (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))) refusal = kPathFileAccessError;
  if (refusal != 0) raiseError(refusal, "cannot open " + path + ": " + std::string(errorMessage(refusal)));
}

// Members are initialized in the order the class declares them: paths_ is checked before dataBase_
// opens the files, and files_ is taken from the open dataBase_.
InputDataBase::InputDataBase(const std::string& name, StopToken stop)
    : paths_(checkedInputPaths(name)),
      hasNodes_(identityOf(paths_.nodes).has_value()),
      stop_(stop),
      dataBase_(DataBasePaths{paths_.index, paths_.coordinates, ""}, FileAccess::kReadOnly, stop),
      files_(dataBase_.files()) {}

std::vector<InputFile> InputDataBase::onDisk() const {
  std::vector<InputFile> files;
  for (const std::string& path : {paths_.index, paths_.coordinates, paths_.nodes}) addOnDisk(files, path);
  return files;
}

std::vector<NodeRecord> InputDataBase::readNodes(std::int16_t& nodeCount) {
  nodeCount = 0;
  // Whether there is a node file was settled at construction; one that appears later is not read.
  if (!hasNodes_) return {};
  RandomFile file(BlockFile::open(paths_.nodes, FileAccess::kReadOnly, stop_), kNodeRecordSize);
  std::vector<NodeRecord> nodes = readNodeFile(file, nodeCount);
  file.close();
  return nodes;
}

NewDataBase::NewDataBase(const std::string& name, const OutputRules& rules, StopToken stop)
    : stop_(stop), staged_(outputPaths(name), rules) {
  // Only the index and coordinates are opened here; writeNodes opens the third temporary by
  // itself.
  dataBase_.emplace(DataBasePaths{staged_.temporary(0), staged_.temporary(1), ""}, FileAccess::kReadWrite, stop);
  files_.emplace(dataBase_->files());
}

void NewDataBase::writeNodes(std::int16_t nodeCount, std::span<const NodeRecord> nodes) {
  RandomFile file(BlockFile::open(staged_.temporary(2), FileAccess::kReadWrite, stop_), kNodeRecordSize);
  writeNodeFile(file, nodeCount, nodes);
  file.close();
}

std::unique_ptr<TextFile> openInputText(const std::string& path, StopToken stop) {
  checkReadable(path);
  return std::make_unique<TextFile>(openText(path, O_RDONLY), TextMode::kInput, stop);
}

std::vector<InputFile> onDisk(const std::string& path) {
  std::vector<InputFile> files;
  addOnDisk(files, path);
  return files;
}

NewTextFile::NewTextFile(const std::string& path, const OutputRules& rules, StopToken stop)
    : stop_(stop), staged_({path}, rules) {}

void NewTextFile::open(bool append) {
  // The copy has to be there before the file is opened: O_APPEND then puts every write after the
  // copied bytes.
  if (append) staged_.copyFinal(0);
  // The temporary is new and empty: no O_TRUNC, which on some file systems
  // (ext4's auto_da_alloc) makes closing the file wait for its blocks to be
  // written out.
  int fd = openText(staged_.temporary(0), append ? O_WRONLY | O_APPEND : O_WRONLY);
  file_ = std::make_unique<TextFile>(fd, append ? TextMode::kAppend : TextMode::kOutput, stop_);
}

}  // namespace kestrel::cli
