// Sequential text files: read through a buffer byte by byte (the file ends at
// its last byte or at the first Ctrl-Z), or written through a buffer as a
// print target whose lines end with CR LF.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "errors/stop_token.h"
#include "text/print_target.h"

namespace kestrel {

enum class TextMode { kInput, kOutput, kAppend };

class TextFile : public PrintTarget {
 public:
  // Reading on raises the interruption once `stop` asks for one.
  TextFile(int fd, TextMode mode, StopToken stop = {});
  ~TextFile() override;  // releases without raising; close() reports failures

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
  // For readers that go through the file's bytes on their own: where in the
  // file the next byte to read stands; reading on from `offset` instead, as if
  // the bytes before it had been taken; and the whole file mapped for
  // reading (empty when it cannot be), valid until the file is closed.
  std::uint64_t readOffset() const { return bufferStart_ + at_; }
  void continueAt(std::uint64_t offset);
  std::string_view mappedText();

  // Writing (PrintTarget).
  void put(std::string_view text) override;
  void lineEnd() override;
  int column() const override { return column_; }
  void flush();
  // Whole lines at once, as put() of each line's text and lineEnd() would
  // write them, with the writes of the same bytes at the same moments:
  // `text` holds the lines, each ended by CR LF, and textLengths the length
  // of each line before its CR LF.
  void putLines(std::string_view text, std::span<const std::uint16_t> textLengths);
  // While writing behind, each write of the buffer is handed to a thread of
  // its own, which writes them in turn; a failure is raised at the next
  // write of the buffer or at finishWritingBehind, with the bytes put since
  // the failed write dropped, as they would have been had the failure
  // stopped the run at once. The caller finishes before anything else can be
  // seen (the screen, another file, the end of the run).
  void startWritingBehind();
  // Waits for every write handed over; raises the first failure.
  void finishWritingBehind();
  // The file on disk: (device, inode), or none when that cannot be told.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> identity() const;

  // Writes out what is still held; raises the error of a failed write.
  void close();
  TextMode mode() const { return mode_; }

 private:
  bool refill();
  void writeOut(std::string_view bytes);
  void writeOutBuffer();
  std::string roomBehind();
  void handOver(std::string bytes);
  void raiseFailureBehind();

  struct Behind;
  std::unique_ptr<Behind> behind_;

  int fd_;
  StopToken stop_;
  TextMode mode_;
  std::string buffer_;   // bytes read ahead, or bytes waiting to be written
  std::size_t at_ = 0;   // next byte of buffer_ to read
  bool ended_ = false;   // the last byte or a Ctrl-Z has been reached
  std::uint64_t bufferStart_ = 0;  // where in the file buffer_ begins
  std::uint64_t nextRead_ = 0;     // where the next read from the file begins
  const char* mapping_ = nullptr;
  std::size_t mappedLength_ = 0;
  int column_ = 1;
};

// Opens `name` as a text file. An empty name is Bad file name or number
// (52); a file to be read that is not a regular file is Path/File access
// error (75); a file to be written that another run is writing is
// Permission denied (70); other refusals raise the numbers of
// openErrorNumber(). Reading on raises the interruption once `stop` asks.
std::unique_ptr<TextFile> openTextFile(const std::string& name, TextMode mode, StopToken stop = {});

// Tries to open `name` for reading and closes it again: 0 when it can be read,
// else the error number of the refusal. Raises nothing.
int probeReadable(const std::string& name);

// The whole of the file at `path`, which probeReadable has passed; raises
// the error of an open that fails all the same, and Device I/O error (57)
// for a read that fails.
std::string readWholeFile(const std::string& path);

}  // namespace kestrel
