// The file a picture is written to: never one of the files it is drawn from,
// whatever name either goes by, and held with the writer's lock while it is
// written, so that two runs writing one picture do not mix their bytes.
#pragma once

#include <string>
#include <vector>

#include <cairo.h>

namespace kestrel::picture {

// Raises when `output` is the same file on disk as one of `inputs` (those
// that exist): writing it would destroy what is being drawn.
void refuseInputAsOutput(const std::string& output, const std::vector<std::string>& inputs);

class PictureFile {
 public:
  // Opens the file for writing, takes the lock and only then empties it;
  // raises, naming the file, when it cannot.
  explicit PictureFile(const std::string& path);
  ~PictureFile();
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  // A cairo_write_func_t for the stream forms of cairo's writers; `closure`
  // is the PictureFile.
  static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length);
  // Closes the file; raises, naming it, when the bytes did not all reach it.
  void close();

 private:
  std::string path_;
  int fd_ = -1;
  bool failed_ = false;
  int failure_ = 0;  // the error number of the failure, once failed
};

}  // namespace kestrel::picture
