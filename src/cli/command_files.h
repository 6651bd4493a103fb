// The files a command works on: input data bases and text files opened for
// reading alone (a refusal names the file; nothing is created), and new data
// bases and text files written under temporary names (staged_output.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/staged_output.h"
#include "database/data_base_files.h"
#include "database/node_file.h"
#include "text/text_file.h"

namespace kestrel::cli {

// Raises the refusal of a file that cannot be read ("cannot open X.LSF:
// File not found"), a directory included.
void checkReadable(const std::string& path);

class InputDataBase {
 public:
  // A base name as the menu takes it, or the path of its .NDX file.
  InputDataBase(const std::string& name, StopToken stop);
  // The operations keep a reference to what they are given: it lives as long as this.
  const DataBaseFiles& files() const { return files_; }
  const DataBasePaths& paths() const { return paths_; }
  // Its files on disk, which no output may be.
  std::vector<InputFile> onDisk() const;
  // The node file's nodeCount and nodes, as the menu reads them: a missing
  // node file gives nodeCount 0.
  std::vector<NodeRecord> readNodes(std::int16_t& nodeCount);
  void close() { dataBase_.close(); }

 private:
  DataBasePaths paths_;
  bool hasNodes_;
  StopToken stop_;
  DataBase dataBase_;
  DataBaseFiles files_;
};

class NewDataBase {
 public:
  // A base name or an .NDX path, as for inputs; the files are made empty
  // under temporary names.
  NewDataBase(const std::string& name, const OutputRules& rules, StopToken stop);
  const DataBaseFiles& files() const { return *files_; }
  // Writes the node file, as the menu writes it through file 7.
  void writeNodes(std::int16_t nodeCount, std::span<const NodeRecord> nodes);
  void close() { dataBase_->close(); }
  // Once closed: the three files put in place.
  void putInPlace() { staged_.putInPlace(); }
  // The paths the output has once it is in place.
  DataBasePaths finalPaths() const { return {staged_.final(0), staged_.final(1), staged_.final(2)}; }

 private:
  StopToken stop_;
  StagedOutput staged_;
  std::optional<DataBase> dataBase_;
  std::optional<DataBaseFiles> files_;
};

// A text file read from its start.
std::unique_ptr<TextFile> openInputText(const std::string& path, StopToken stop);
std::vector<InputFile> onDisk(const std::string& path);

// A text file written under a temporary name.
class NewTextFile {
 public:
  NewTextFile(const std::string& path, const OutputRules& rules, StopToken stop);
  // Opens the temporary for writing: where `append`, to go on from a copy of
  // what the final name holds.
  void open(bool append);
  TextFile& file() { return *file_; }
  void close() { file_->close(); }
  void putInPlace() { staged_.putInPlace(); }

 private:
  StopToken stop_;
  StagedOutput staged_;
  std::unique_ptr<TextFile> file_;
};

}  // namespace kestrel::cli
