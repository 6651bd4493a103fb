// Owners of cairo surfaces and contexts, released when they go.
#pragma once

#include <memory>

#include <cairo.h>

namespace kestrel::picture {

struct SurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using Context = std::unique_ptr<cairo_t, ContextRelease>;

}  // namespace kestrel::picture
