// What the tests of draw read pictures with: a PNG's pixels, the pixel a
// colour makes, and the output of a command that reads a picture.
#pragma once

#include <cairo.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "picture/cairo_handles.h"
#include "picture/mark_style.h"

namespace kestrel::cli::test {

using namespace kestrel::picture;

using Rgb = std::array<int, 3>;

class Png {
 public:
  explicit Png(const std::string& path) : surface_(cairo_image_surface_create_from_png(path.c_str())) {
    cairo_surface_flush(surface_.get());
  }
  bool valid() const { return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_.get()); }
  int height() const { return cairo_image_surface_get_height(surface_.get()); }
  Rgb at(double x, double y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface_.get());
    int stride = cairo_image_surface_get_stride(surface_.get());
    std::uint32_t pixel;
    std::memcpy(&pixel, data + int(y) * stride + int(x) * 4, 4);
    return {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
  }

 private:
  Surface surface_;
};

// The pixel of a colour laid at `alpha` on white.
inline Rgb rgb(Colour c, double alpha = 1) {
  auto channel = [alpha](double value) { return int(std::lround(255 * (alpha * value + (1 - alpha)))); };
  return {channel(c.red), channel(c.green), channel(c.blue)};
}

inline bool near(const Rgb& a, const Rgb& b, int tolerance = 2) {
  for (int i = 0; i < 3; ++i) {
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  }
  return true;
}

inline std::string shown(const Rgb& c) {
  return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

// What the command writes on standard output; its exit status in `status`.
inline std::string commandOutput(const std::string& command, int* status) {
  std::string text;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) text.append(buffer, n);
  int raw = pclose(pipe.release());
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return text;
}

}  // namespace kestrel::cli::test
