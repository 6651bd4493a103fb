// Files read and written through GDAL's virtual file API (VSIF*L), so that a
// data base can lie on the local disk, in memory (/vsimem/), in an archive
// (/vsizip/) or behind a URL (/vsicurl/).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <cpl_vsi.h>

#include "database/data_base_paths.h"

namespace kestrel::gis {

// A file open for reading: a file of the file system through a descriptor
// read with pread(2), any other path through VSIFOpenL. (Not through a
// mapping: a file cut while it is mapped, as the menu empties an output in
// place, would end the program that reads it with SIGBUS.)
class VirtualFile {
 public:
  // Opens `path` for reading; raises the file error of a refusal.
  static VirtualFile openForReading(const std::string& path);
  VirtualFile(VirtualFile&& other) noexcept
      : path_(std::move(other.path_)), file_(other.file_), descriptor_(other.descriptor_), size_(other.size_) {
    other.file_ = nullptr;
    other.descriptor_ = -1;
  }
  VirtualFile& operator=(VirtualFile&&) = delete;
  ~VirtualFile();

  const std::string& path() const { return path_; }
  std::uint64_t size() const { return size_; }
  // Fills `out` from `offset`; bytes beyond the end of the file read as
  // zeros. Raises Device I/O error when the file gives less than it held
  // when it was opened.
  void read(std::uint64_t offset, std::span<std::uint8_t> out);

 private:
  VirtualFile(std::string path, VSILFILE* file, int descriptor, std::uint64_t size)
      : path_(std::move(path)), file_(file), descriptor_(descriptor), size_(size) {}

  std::string path_;
  VSILFILE* file_;   // through VSIFOpenL, or
  int descriptor_;   // a file of the file system
  std::uint64_t size_;
};

// How the files beside an index file are found through the virtual file systems.
FileLookup virtualFileLookup();
bool isVirtualFile(const std::string& path);  // a regular file, through VSIStatL

// Whether reads of the path may run on several threads at once, each through
// a handle of its own: files of the file system itself.
bool readsInParallel(const std::string& path);
// Whether the path names a file of GDAL's virtual file systems ("/vsi...").
bool isVirtualPath(const std::string& path);

// Copies a whole file from one path to another through the virtual file API
// (a local temporary data base to its place in /vsimem/, say). Raises the
// error of a failed open, read or write.
void copyVirtualFile(const std::string& from, const std::string& to);

}  // namespace kestrel::gis
