#include "cli/staged_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "cli/output_lock.h"
#include "errors/run_error.h"
#include "files/file_errors.h"

namespace kestrel::cli {

namespace {

[[noreturn]] void cannotPutInPlace(const std::string& final, int number) {
  std::string message = "cannot put ";
  message += final;
  message += " in place: ";
  message += errorMessage(number);
  raiseError(number, message);
}

[[noreturn]] void refuse(const std::string& path, const std::string& why, int number = kPathFileAccessError) {
  raiseError(number, "cannot write " + path + ": " + why);
}

std::string folderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// ".NAME" + suffix beside the file at `path`. (Put together by appending:
// g++ 12 warns falsely of an overlap in "." + name.)
std::string hiddenBeside(const std::string& path, const char* suffix) {
  std::filesystem::path file(path);
  std::string name = ".";
  name += file.filename().string();
  name += suffix;
  return (file.parent_path() / name).string();
}

std::string temporaryPattern(const std::string& path) { return hiddenBeside(path, ".kestrel-XXXXXX"); }

// The mode a new file gets, or the one the file it replaces has.
mode_t modeFor(const std::string& path, mode_t umask) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return info.st_mode & 07777;
  return 0666 & ~umask;
}

void checkFinal(const std::string& path, const OutputRules& rules) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return;
  if (S_ISLNK(info.st_mode) && ::stat(path.c_str(), &info) != 0) refuse(path, "it is a broken symbolic link");
  if (!S_ISREG(info.st_mode)) refuse(path, "it is not a file");
  FileIdentity identity{info.st_dev, info.st_ino};
  for (const InputFile& input : rules.inputs) {
    if (input.identity == identity) refuse(path, "it is the input " + input.path + " (the same file on disk)");
  }
  if (!rules.overwrite) refuse(path, "it exists (--overwrite replaces it)");
}

std::string makeTemporary(const std::string& path, mode_t mode) {
  std::string name = temporaryPattern(path);
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    int number = openErrorNumber(errno, path);
    refuse(path, std::string(errorMessage(number)), number);
  }
  ::fchmod(fd, mode);
  ::close(fd);
  return name;
}

std::string noteOf(const std::string& path) { return hiddenBeside(path, ".kestrel-put"); }

std::string nameIn(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The renames left to do: temporary and final names in the note's folder.
void renameNoted(const std::string& note) {
  std::ifstream noted(note);
  std::filesystem::path folder = std::filesystem::path(note).parent_path();
  for (std::string line; std::getline(noted, line);) {
    std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string temporary = (folder / line.substr(0, tab)).string();
    if (identityOf(temporary)) std::rename(temporary.c_str(), (folder / line.substr(tab + 1)).string().c_str());
  }
}

// The note is made as a temporary and renamed, so that it is there whole
// or not at all.
void writeNote(const std::string& note, const std::vector<std::pair<std::string, std::string>>& renames) {
  std::string text;
  for (const auto& [temporary, final] : renames) text += nameIn(temporary) + '\t' + nameIn(final) + '\n';
  std::string made = temporaryPattern(renames.front().second);
  int fd = ::mkstemp(made.data());
  bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  if (fd >= 0 && ::close(fd) != 0) written = false;
  if (!written || std::rename(made.c_str(), note.c_str()) != 0) {
    int number = !written && (errno == ENOSPC || errno == EFBIG) ? kDiskFull : openErrorNumber(errno, note);
    if (fd >= 0) std::remove(made.c_str());
    cannotPutInPlace(renames.front().second, number);
  }
}

}  // namespace

void finishPuttingInPlace(const std::string& path) {
  std::string note = noteOf(path);
  if (!identityOf(note)) return;
  OutputLock lock(folderOf(path), {});
  if (!identityOf(note)) return;  // finished by another run meanwhile
  renameNoted(note);
  std::remove(note.c_str());
}

std::optional<FileIdentity> identityOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

StagedOutput::StagedOutput(std::vector<std::string> finals, const OutputRules& rules) {
  finishPuttingInPlace(finals.front());
  for (const std::string& path : finals) checkFinal(path, rules);
  try {
    for (std::string& path : finals) {
      std::string temporary = makeTemporary(path, modeFor(path, rules.umask));
      files_.push_back({std::move(path), std::move(temporary)});
    }
  } catch (...) {
    removeTemporaries();  // the destructor of an object never made does not run
    throw;
  }
}

StagedOutput::~StagedOutput() {
  if (!placed_) removeTemporaries();
}

void StagedOutput::removeTemporaries() {
  for (const Staged& file : files_) std::remove(file.temporary.c_str());
}

void StagedOutput::copyFinal(std::size_t i) {
  const Staged& file = files_[i];
  std::error_code error;
  std::filesystem::copy_file(file.final, file.temporary, std::filesystem::copy_options::overwrite_existing, error);
  if (error) {
    int number = error.value() == ENOSPC || error.value() == EFBIG ? kDiskFull : openErrorNumber(error.value(), file.final);
    raiseError(number, "cannot copy " + file.final + ": " + std::string(errorMessage(number)));
  }
}

void StagedOutput::putInPlace() {
  std::vector<std::string> replaced;
  for (const Staged& file : files_) replaced.push_back(file.final);
  OutputLock lock(folderOf(files_.front().final), replaced);
  std::string note = noteOf(files_.front().final);
  if (files_.size() > 1) {
    std::vector<std::pair<std::string, std::string>> renames;
    for (const Staged& file : files_) renames.emplace_back(file.temporary, file.final);
    writeNote(note, renames);
  }
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const Staged& file = files_[i];
    if (std::rename(file.temporary.c_str(), file.final.c_str()) != 0) {
      int number = openErrorNumber(errno, file.final);
      // Once one file is in place, the others stay for the note, which the
      // next run to open the output finishes; before, nothing is left.
      if (i > 0) placed_ = true;
      if (i == 0 && files_.size() > 1) std::remove(note.c_str());
      cannotPutInPlace(file.final, number);
    }
  }
  placed_ = true;
  if (files_.size() > 1) std::remove(note.c_str());
}

}  // namespace kestrel::cli
