/*
 * Streams generated data bases to disk in one pass, asking the callbacks for each value as it is
 * written, so memory use does not grow with the entry count. File names are relative, so a
 * benchmark enters its scratch directory before it writes, copies or runs the menu. A menu run
 * that ends with a nonzero status throws, so it does not pass for a timed result.
 */
#include "support/bench_data.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "console/console.h"
#include "console/script_console.h"
#include "database/coding.h"
#include "shell/program.h"

namespace kestrel::bench {

namespace {

class Writer {
 public:
  explicit Writer(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
    if (!file_) throw std::runtime_error("cannot write " + path);
  }
  ~Writer() { std::fclose(file_); }
  void single(float value) {
    unsigned char bytes[4];
    encodeMbfSingle(value, bytes);
    std::fwrite(bytes, 1, 4, file_);
  }
  void raw(const char* bytes, std::size_t length) { std::fwrite(bytes, 1, length, file_); }

 private:
  std::FILE* file_;
};

}  // namespace

void writeLargeDataBase(const std::string& base, long entries, int positionsEach,
                        const std::function<float(long)>& codeOf,
                        const std::function<Position(long, int)>& positionOf) {
  Writer index(base + ".NDX");
  Writer coordinates(base + ".LSF");
  // The header comes first, so the last record number is computed ahead: 500,000 entries of 10
  // give 5,000,005. Floats hold whole numbers exactly up to 16,777,216, which bounds the size.
  float last = 5.0f + float(entries) * float(positionsEach);
  index.single(float(entries));
  index.single(5);
  index.single(last);
  index.single(0);
  index.single(0);
  // These 8 bytes and the 8 singles after them make 40 bytes, the room of five x, y records, so
  // positions start at record 6.
  coordinates.raw("BENCHMAP", 8);
  for (int corner = 0; corner < 8; ++corner) coordinates.single(float(corner * 100));
  float record = 6;
  for (long k = 1; k <= entries; ++k) {
    // First and last record, both included: with 10 positions each, entry 1 has 6 to 15 and entry
    // 2 starts at 16.
    index.single(record);
    index.single(record + float(positionsEach - 1));
    index.single(codeOf(k));
    index.single(0);
    index.single(0);
    for (int j = 1; j <= positionsEach; ++j) {
      Position p = positionOf(k, j);
      coordinates.single(p.x);
      coordinates.single(p.y);
    }
    record += float(positionsEach);
  }
}

std::string enterScratchDirectory(const std::string& name) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kestrel-bench-" + name);
  // Clears what an earlier run of the same name left behind.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  return dir.string();
}

void plainCopy(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY);
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) throw std::runtime_error("copy failed");
  std::vector<char> block(64 * 1024);
  for (ssize_t n; (n = ::read(in, block.data(), block.size())) > 0;) {
    // A short write counts as a failure; it is not resumed.
    if (::write(out, block.data(), static_cast<std::size_t>(n)) != n) throw std::runtime_error("copy failed");
  }
  ::close(in);
  ::close(out);
}

void runMenuWithAnswers(const std::string& answers) {
  std::FILE* answerFile = std::tmpfile();
  std::fwrite(answers.data(), 1, answers.size(), answerFile);
  // Also flushes the buffered answers, which the console reads through the descriptor and not
  // through this stream.
  std::rewind(answerFile);
  std::FILE* transcript = std::fopen("/dev/null", "w");
  {
    // The inner block ends the console's life before its files are closed; it is unregistered
    // first so that no pointer to it remains.
    ScriptConsole console(::fileno(answerFile), transcript);
    setConsole(&console);
    int status = runProgram();
    setConsole(nullptr);
    if (status != 0) throw std::runtime_error("the benchmark run did not end with choice 8");
  }
  std::fclose(transcript);
  std::fclose(answerFile);
}

}  // namespace kestrel::bench
