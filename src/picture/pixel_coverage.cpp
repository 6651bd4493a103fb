#include "picture/pixel_coverage.h"

#include <algorithm>
#include <cmath>

#include <agg_conv_clip_polyline.h>
#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_u.h>

namespace kestrel::picture {

namespace {

// Points closer than this, in pixels, are one point: the stroker drops a
// segment far shorter than this, which would leave nothing of a dot.
constexpr double kSamePoint = 1e-9;

// A polyline's points, in pixels of its region, as AGG reads a path: from
// the point `first` on, `length` of them, taken round from the last point
// to the first; then a command that closes the path, if asked.
class PointPath {
 public:
  void set(const PixelPoint* points, std::size_t count, const PixelRegion& region, std::size_t first,
           std::size_t length, bool close) {
    points_ = points;
    count_ = count;
    first_ = first;
    length_ = length;
    close_ = close;
    left_ = region.left;
    top_ = region.top;
  }
  void rewind(unsigned) { next_ = 0; }
  unsigned vertex(double* x, double* y) {
    if (next_ < length_) {
      const PixelPoint& p = points_[(first_ + next_) % count_];
      *x = p.x - left_;
      *y = p.y - top_;
      return next_++ == 0 ? agg::path_cmd_move_to : agg::path_cmd_line_to;
    }
    // A command without a point gives (0, 0), as AGG's own paths do.
    *x = *y = 0;
    if (close_ && next_++ == length_) return unsigned(agg::path_cmd_end_poly) | unsigned(agg::path_flags_close);
    return agg::path_cmd_stop;
  }

 private:
  const PixelPoint* points_ = nullptr;
  std::size_t count_ = 0, first_ = 0, length_ = 0, next_ = 0;
  bool close_ = false;
  double left_ = 0, top_ = 0;
};

bool allCoincide(const PixelPoint* points, std::size_t count) {
  return std::all_of(points, points + count, [first = points[0]](const PixelPoint& p) {
    return std::fabs(p.x - first.x) <= kSamePoint && std::fabs(p.y - first.y) <= kSamePoint;
  });
}

}  // namespace

// Made once for a worker and used for every shape: the rasterizer keeps its
// cells' memory and the strokers their points' from one shape to the next.
//
// A line that reaches out of the region, by a margin wider than its stroke,
// is cut to that margin before it is stroked, so that the stroker's work
// follows what shows in the region, not the line's whole length: the stroke
// is the points within half its width of the line, which the part cut off
// cannot reach. The rasterizer adds up the areas of overlapping parts of a
// path, so a pixel on the edge of two of them is covered twice over: the
// pieces' round ends are left outside the margin, and a closed ring is cut
// from a point outside the margin, never where its two ends would meet.
struct CoverageMask::Rasterizer {
  Rasterizer() : clipped(path), stroke(path), clippedStroke(clipped) {
    for (auto* generator : {&stroke.generator(), &clippedStroke.generator()}) {
      generator->line_join(agg::round_join);
      generator->line_cap(agg::round_cap);
    }
    rasterizer.filling_rule(agg::fill_non_zero);
  }
  agg::rasterizer_scanline_aa<> rasterizer;
  agg::scanline_u8 scanline;
  PointPath path;
  agg::conv_clip_polyline<PointPath> clipped;
  agg::conv_stroke<PointPath> stroke;
  agg::conv_stroke<agg::conv_clip_polyline<PointPath>> clippedStroke;
};

CoverageMask::CoverageMask() : rasterizer_(std::make_unique<Rasterizer>()) {}

CoverageMask::~CoverageMask() = default;

void CoverageMask::reset(const PixelRegion& region, const std::uint8_t* settledRows) {
  region_ = region;
  settled_ = settledRows;
  rasterizer_->rasterizer.reset();
}

bool CoverageMask::clipToOpenRows() {
  const std::uint8_t* end = settled_ + region_.height;
  const std::uint8_t* first = std::find(settled_, end, 0);
  if (first == end) return false;
  const std::uint8_t* last = std::find(std::make_reverse_iterator(end), std::make_reverse_iterator(first), 0).base();
  rasterizer_->rasterizer.clip_box(0, double(first - settled_), region_.width, double(last - settled_));
  return true;
}

void CoverageMask::addStroke(const PixelPoint* points, std::size_t count, bool closed, double width) {
  if (count == 0 || !clipToOpenRows()) return;
  if (allCoincide(points, count)) return addDot(points[0], width);
  Rasterizer& r = *rasterizer_;
  const double margin = 0.5 * width + 1;
  const PixelPoint* outside = std::find_if(points, points + count, [&](const PixelPoint& p) {
    return p.x < region_.left - margin || p.x > region_.left + region_.width + margin || p.y < region_.top - margin ||
           p.y > region_.top + region_.height + margin;
  });
  if (outside == points + count) {
    r.path.set(points, count, region_, 0, count, closed);
    r.stroke.width(width);
    r.rasterizer.add_path(r.stroke);
    return;
  }
  // Cut, a closed ring taken round from the point outside back to it.
  const std::size_t first = closed ? std::size_t(outside - points) : 0;
  r.path.set(points, count, region_, first, closed ? count + 1 : count, false);
  r.clipped.clip_box(-margin, -margin, region_.width + margin, region_.height + margin);
  r.clippedStroke.width(width);
  r.rasterizer.add_path(r.clippedStroke);
}

void CoverageMask::addDot(PixelPoint centre, double width) {
  agg::ellipse dot(centre.x - region_.left, centre.y - region_.top, 0.5 * width, 0.5 * width);
  // Read as add_path would, but with the point of the closing command,
  // which the ellipse leaves unset, set.
  double x = 0, y = 0;
  dot.rewind(0);
  for (unsigned command; !agg::is_stop(command = dot.vertex(&x, &y));) {
    rasterizer_->rasterizer.add_vertex(x, y, command);
  }
}

void CoverageMask::addFill(const PixelPoint* points, std::size_t count) {
  if (count < 3 || !clipToOpenRows()) return;
  Rasterizer& r = *rasterizer_;
  r.path.set(points, count, region_, 0, count, true);
  r.rasterizer.add_path(r.path);
}

void CoverageMask::sweep(RunTaker taker, void* context) {
  Rasterizer& r = *rasterizer_;
  if (r.rasterizer.rewind_scanlines()) {
    r.scanline.reset(r.rasterizer.min_x(), r.rasterizer.max_x());
    while (r.rasterizer.sweep_scanline(r.scanline)) {
      const int row = r.scanline.y();
      // The clip box's far edges may leave cells of no cover just past it.
      if (row < 0 || row >= region_.height || settled_[row]) continue;
      auto span = r.scanline.begin();
      for (unsigned n = r.scanline.num_spans(); n > 0; --n, ++span) {
        const int x = span->x, first = std::max(x, 0), last = std::min(x + int(span->len), region_.width);
        if (first < last) taker(context, {row, first, last - first, span->covers + (first - x)});
      }
    }
  }
  r.rasterizer.reset();
}

}  // namespace kestrel::picture
