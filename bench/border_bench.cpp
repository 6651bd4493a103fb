// The prepared border beside GEOS's prepared point-in-polygon test on the
// same wavy star and the same positions, single-threaded: borders of 100,
// 1,000 and 8,000 vertices, positions uniform in the border's box and
// positions along the border (on its edges as singles round them, or up to
// 0.01 off). GEOS is asked GEOSPreparedIntersects_r on point geometries made
// beforehand. Also the time to prepare a border, and borderTest itself on a
// few positions for scale. After the benchmarks, the two tests are timed
// again in alternating rounds and the medians are printed with GEOS/ours, how
// many times faster GEOS is (our time over GEOS's): at most 1 where ours is at
// least as fast.
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "database/data_base.h"
#include "operations/border_polygon.h"
#include "operations/prepared_border.h"
#include "support/wavy_star.h"

namespace {

using namespace kestrel;

// Both tests run over exactly this many positions. The per-position times divide by the same
// constant, so the loop in positionsFor must stop at it exactly.
constexpr std::size_t kPositions = 100000;
constexpr int kSizes[] = {100, 1000, 8000};

// The order matters: sizesAndSets passes the sets as 0 and 1, and the benchmarks cast
// state.range(1) straight back to this type.
enum class PositionSet { kInBox, kAlongBorder };

// The generator starts from a fixed seed on every call, so the same border and kind give the same
// positions to whichever test asks for them.
std::vector<Position> positionsFor(const BorderPolygon& border, PositionSet kind) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Position> positions;
  const BorderBox& box = border.box;
  int n = border.vertexCount;
  while (positions.size() < kPositions) {
    if (kind == PositionSet::kInBox) {
      positions.push_back({float(box.minX + unit(random) * (double(box.maxX) - box.minX)),
                           float(box.minY + unit(random) * (double(box.maxY) - box.minY))});
      continue;
    }
    // Edge k runs from vertex k to vertex k + 1, and the remainder closes the ring: with 100
    // vertices, edge 99 joins vertex 99 to vertex 0.
    int k = int(random() % std::uint64_t(n));
    double ax = border.borderX[std::size_t(k)], ay = border.borderY[std::size_t(k)];
    double bx = border.borderX[std::size_t((k + 1) % n)], by = border.borderY[std::size_t((k + 1) % n)];
    double t = unit(random), length = std::hypot(bx - ax, by - ay);
    // The parity of the count so far splits the set in half: even ones stay on the edge, odd ones
    // move off it by -0.01 up to 0.01.
    double off = positions.size() % 2 == 0 ? 0 : 0.01 * (2 * unit(random) - 1);
    // (-(by - ay), bx - ax) / length is the unit normal, so the two ends of the edge must differ.
    // On the edge (0, 0) to (3, 4) with t = 0.5 and off = 0.01, the result is (1.5 - 0.008, 2 +
    // 0.006) = (1.492, 2.006) before rounding to single.
    positions.push_back({float(ax + t * (bx - ax) - off * (by - ay) / length),
                         float(ay + t * (by - ay) + off * (bx - ax) / length)});
  }
  return positions;
}

// Holds a GEOS context with the prepared polygon and one point geometry per position. All of them
// are built in the constructor, so timing insideCount leaves out their creation.
class GeosBorder {
 public:
  GeosBorder(const BorderPolygon& border, const std::vector<Position>& positions) : context_(GEOS_init_r()) {
    unsigned n = unsigned(border.vertexCount);
    GEOSCoordSequence* ring = GEOSCoordSeq_create_r(context_, n + 1, 2);
    // GEOS wants a ring whose last position equals its first, hence n + 1 positions; at i = n the
    // remainder writes vertex 0 again.
    for (unsigned i = 0; i <= n; ++i) {
      GEOSCoordSeq_setXY_r(context_, ring, i, border.borderX[i % n], border.borderY[i % n]);
    }
    // The ring takes over the coordinate sequence and the polygon takes over the ring, so only
    // polygon_ is left to destroy.
    polygon_ = GEOSGeom_createPolygon_r(context_, GEOSGeom_createLinearRing_r(context_, ring), nullptr, 0);
    prepared_ = GEOSPrepare_r(context_, polygon_);
    for (Position p : positions) points_.push_back(GEOSGeom_createPointFromXY_r(context_, p.x, p.y));
  }
  ~GeosBorder() {
    for (GEOSGeometry* point : points_) GEOSGeom_destroy_r(context_, point);
    // The prepared geometry refers to polygon_ and has to go before it; the context goes last
    // because every destroy call needs it.
    GEOSPreparedGeom_destroy_r(context_, prepared_);
    GEOSGeom_destroy_r(context_, polygon_);
    GEOS_finish_r(context_);
  }
  long insideCount() const {
    long inside = 0;
    // GEOS answers 1 for true, 0 for false and 2 for an exception, so comparing with 1 keeps a
    // failure out of the count.
    for (const GEOSGeometry* point : points_) inside += GEOSPreparedIntersects_r(context_, prepared_, point) == 1;
    return inside;
  }

 private:
  GEOSContextHandle_t context_;
  GEOSGeometry* polygon_;
  const GEOSPreparedGeometry* prepared_;
  std::vector<GEOSGeometry*> points_;
};

long preparedInsideCount(const PreparedBorder& border, const std::vector<Position>& positions) {
  long inside = 0;
  // Results from 0 up are inside or on the border. That matches intersects, which is also true for
  // a point on the boundary, so the two counts can be compared.
  for (Position p : positions) inside += border.test(p.x, p.y) >= 0;
  return inside;
}

struct Setup {
  BorderPolygon border;
  std::vector<Position> positions;
};

Setup setupFor(int vertices, PositionSet kind) {
  Setup s{bench::wavyStar(vertices), {}};
  s.positions = positionsFor(s.border, kind);
  return s;
}

// The rate is positions times iterations over time, and kInvert turns it into seconds per
// position: a pass of 1 ms over 100,000 positions gives 1e-8 s, or 10 ns.
void perPositionCounter(benchmark::State& state) {
  state.counters["ns/position"] = benchmark::Counter(double(kPositions), benchmark::Counter::kIsIterationInvariantRate |
                                                                             benchmark::Counter::kInvert);
}

void BM_Prepared(benchmark::State& state) {
  Setup s = setupFor(int(state.range(0)), PositionSet(state.range(1)));
  // Built ahead of the loop, so the time to prepare is left to BM_Prepare and not counted here.
  PreparedBorder prepared(s.border);
  for (auto _ : state) benchmark::DoNotOptimize(preparedInsideCount(prepared, s.positions));
  perPositionCounter(state);
}

void BM_Geos(benchmark::State& state) {
  Setup s = setupFor(int(state.range(0)), PositionSet(state.range(1)));
  GeosBorder geos(s.border, s.positions);
  for (auto _ : state) benchmark::DoNotOptimize(geos.insideCount());
  perPositionCounter(state);
}

void BM_BorderTest(benchmark::State& state) {
  Setup s = setupFor(int(state.range(0)), PositionSet(state.range(1)));
  // Only the first 1,000 positions are kept; the counter at the end divides by the same number,
  // and the two must change together.
  s.positions.resize(1000);
  long inside = 0;
  for (auto _ : state) {
    for (Position p : s.positions) {
      inside += borderTest(s.border.vertexCount, s.border.borderX, s.border.borderY, p.x, p.y) >= 0;
    }
  }
  // The sum over all iterations is handed over once, which keeps the compiler from dropping the
  // calls that feed it.
  benchmark::DoNotOptimize(inside);
  state.counters["ns/position"] =
      benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Prepare(benchmark::State& state) {
  BorderPolygon border = bench::wavyStar(int(state.range(0)));
  for (auto _ : state) {
    // The object is built and destroyed in each iteration, so the time covers releasing it as
    // well.
    PreparedBorder prepared(border);
    benchmark::DoNotOptimize(&prepared);
  }
}

void sizesAndSets(benchmark::internal::Benchmark* b) {
  for (int n : kSizes) {
    // Gives six runs for each benchmark, with the vertex count as range(0) and the position set as
    // range(1).
    for (int kind : {0, 1}) b->Args({n, kind});
  }
}

BENCHMARK(BM_Prepared)->Apply(sizesAndSets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geos)->Apply(sizesAndSets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BorderTest)->Apply(sizesAndSets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prepare)->Arg(100)->Arg(1000)->Arg(8000)->Arg(32767)->Unit(benchmark::kMicrosecond);

template <class Work>
double seconds(Work work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy, so the caller's order stays. With seven values it returns v[3]; an even count
// would give the upper of the middle two, and an empty list is not allowed.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Seven alternating rounds of each test over all positions; medians.
void printRatios() {
  std::printf("\n%-8s %-14s %12s %12s %10s %s\n", "vertices", "positions", "ours ns", "GEOS ns", "GEOS/ours",
              "results inside/on (ours, GEOS)");
  for (int n : kSizes) {
    for (PositionSet kind : {PositionSet::kInBox, PositionSet::kAlongBorder}) {
      Setup s = setupFor(n, kind);
      PreparedBorder prepared(s.border);
      GeosBorder geos(s.border, s.positions);
      std::vector<double> ours, theirs;
      long oursInside = 0, geosInside = 0;
      for (int round = 0; round < 7; ++round) {
        // Each round times both tests back to back, so a slow spell of the machine tends to touch
        // both lists.
        ours.push_back(seconds([&] { oursInside = preparedInsideCount(prepared, s.positions); }));
        theirs.push_back(seconds([&] { geosInside = geos.insideCount(); }));
      }
      // Seconds per pass become nanoseconds per position: 0.002 s over 100,000 positions is 20 ns.
      double a = median(ours) / kPositions * 1e9, b = median(theirs) / kPositions * 1e9;
      const char* set = kind == PositionSet::kInBox ? "in box" : "along border";
      std::printf("%-8d %-14s %12.1f %12.1f %10.2f %ld, %ld\n", n, set, a, b, a / b, oursInside, geosInside);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Runs whatever the benchmark filter selected, since it does not go through the registered
  // benchmarks.
  printRatios();
  benchmark::Shutdown();
}
