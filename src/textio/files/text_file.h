// Sequential text files: read through a buffer byte by byte (the file ends at
// its last byte or at the first Ctrl-Z), or written through a buffer as a
// print target whose lines end with CR LF.
#pragma once

#include <string>
#include <string_view>

#include "textio/files/file_table.h"
#include "textio/format/print_target.h"

namespace kestrel {

enum class TextMode { kInput, kOutput, kAppend };

class TextFile : public OpenFile, public PrintTarget {
 public:
  static constexpr Kind kKind = Kind::kText;
  TextFile(int fd, TextMode mode) : OpenFile(kKind), fd_(fd), mode_(mode) {}
  ~TextFile() override;

  // Reading. -1 at the end of the file.
  int peekByte() { return at_ < buffer_.size() || refill() ? static_cast<unsigned char>(buffer_[at_]) : -1; }
  int takeByte() {
    int byte = peekByte();
    if (byte >= 0) ++at_;
    return byte;
  }
  bool atEnd() { return peekByte() < 0; }
  // The bytes read ahead and not yet taken, refilled when none are left;
  // empty at the end of the file. skipBytes takes `count` of them.
  std::string_view buffered() {
    return at_ < buffer_.size() || refill() ? std::string_view(buffer_).substr(at_) : std::string_view();
  }
  void skipBytes(std::size_t count) { at_ += count; }

  // Writing (PrintTarget).
  void put(std::string_view text) override;
  void lineEnd() override;
  int column() const override { return column_; }
  void flush();

  void close() override;
  TextMode mode() const { return mode_; }

 private:
  bool refill();

  int fd_;
  TextMode mode_;
  std::string buffer_;   // bytes read ahead, or bytes waiting to be written
  std::size_t at_ = 0;   // next byte of buffer_ to read
  bool ended_ = false;   // the last byte or a Ctrl-Z has been reached
  int column_ = 1;
};

// Opens `name` as text file `number` of the table. An empty name is Bad file
// name or number (52); other refusals raise the numbers of openErrorNumber().
TextFile& openTextFile(FileTable& table, int number, const std::string& name, TextMode mode);

// Tries to open `name` for reading and closes it again: 0 when it can be read,
// else the error number of the refusal. Raises nothing.
int probeReadable(const std::string& name);

}  // namespace kestrel
