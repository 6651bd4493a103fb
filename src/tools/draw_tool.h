// kestrel draw: a picture of a data base, PNG, SVG or PDF by the output's
// extension.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/progress.h"

namespace kestrel::tools {

struct DrawOptions {
  std::string dataBase;
  std::string output;
  int width = 1024;
  std::optional<std::vector<float>> codes;
  std::optional<std::string> border;
  bool nodes = false;
  // Painting threads for a PNG; 0: one for a small map, else as many as
  // the machine has, up to 8.
  unsigned threads = 0;
};

enum class PictureFormat { kPng, kSvg, kPdf };
// By the extension, in any letter case; none for any other.
std::optional<PictureFormat> pictureFormatOf(const std::string& path);

// Writes the picture; raises a RunError when a data base cannot be opened
// or the picture cannot be written.
void drawDataBase(const DrawOptions& options, Progress& progress);

}  // namespace kestrel::tools
