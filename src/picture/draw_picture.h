// kestrel draw: a picture of a data base, PNG, SVG or PDF by the output's
// extension.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture/picture_layout.h"
#include "survey/work_progress.h"

namespace kestrel::picture {

struct DrawOptions {
  std::string dataBase;
  std::string output;
  int width = 1024;
  std::optional<std::vector<float>> codes;
  std::optional<std::string> border;
  bool nodes = false;
  FrameChoice extent;
  // The text file whose records hold the words of the text entries.
  std::optional<std::string> texts;
  // The width of a marker in map units; by default the layout's.
  std::optional<double> markerSize;
  // Painting threads for a PNG; 0: as many as the marks are worth.
  int threads = 0;
  // A PNG's marks drawn by cairo one by one, the plain way that the raster
  // painter replaces: for comparing the two.
  bool cairoMarks = false;
};

enum class PictureFormat { kPng, kSvg, kPdf };
// By the extension, in any letter case; none for any other.
std::optional<PictureFormat> pictureFormatOf(const std::string& path);

// Writes the picture; raises a RunError when a data base or the text file
// cannot be opened or read, or the picture cannot be written. Gives the
// damaged entries left out (see held_records.h), of the map and the border.
std::uint64_t drawDataBase(const DrawOptions& options, WorkProgress& progress);

}  // namespace kestrel::picture
