// A fresh directory for one test, removed afterwards; the test runs inside it,
// so the program's relative file names land there.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kestrel::test {

class TempDir {
 public:
  TempDir();   // creates the directory and makes it the current directory
  ~TempDir();  // goes back and removes it

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

std::vector<unsigned char> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes);
std::string readText(const std::string& path);
void writeText(const std::string& path, const std::string& text);

}  // namespace kestrel::test
