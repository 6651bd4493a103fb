// Writes the data bases of the whole-process trim comparison into the current
// directory: WALKS, 200,000 lines (code 1 to 99) of 10 positions over a
// sheet of 1,000 x 1,000, each a random walk with steps under 2 units from a
// point of the 10-unit grid to a neighbouring one; and STAR, the wavy star of
// 1,000 vertices as its one entry (code 400). Line ends on the grid keep the
// nodes of a trimmed output within what a node file holds.
#include <cstdint>
#include <random>

#include "support/bench_data.h"
#include "support/wavy_star.h"

namespace {

using namespace kestrel;

constexpr long kLines = 200000;
constexpr int kPositions = 10;
constexpr int kGridPoints = 101;  // 0, 10, ..., 1000
constexpr double kCell = 10;
constexpr double kJitter = 0.3;  // the interpolated step is 10/9; with jitter, under 1.9

struct Walk {
  double startX, startY, endX, endY;
  double jitterX[kPositions], jitterY[kPositions];
};

Walk walkOf(long k) {
  std::mt19937_64 random(std::uint64_t(k) * 0x9e3779b97f4a7c15ULL + 1);
  int gx = int(random() % kGridPoints), gy = int(random() % kGridPoints);
  int hx = gx, hy = gy;
  do {
    int turn = int(random() % 4);
    hx = gx + (turn == 0) - (turn == 1);
    hy = gy + (turn == 2) - (turn == 3);
  } while (hx < 0 || hx >= kGridPoints || hy < 0 || hy >= kGridPoints);
  Walk w{gx * kCell, gy * kCell, hx * kCell, hy * kCell, {}, {}};
  std::uniform_real_distribution<double> jitter(-kJitter, kJitter);
  for (int j = 1; j + 1 < kPositions; ++j) w.jitterX[j] = jitter(random), w.jitterY[j] = jitter(random);
  return w;
}

Position positionOf(long k, int j) {
  Walk w = walkOf(k);
  double t = double(j - 1) / (kPositions - 1);
  return {float(w.startX + t * (w.endX - w.startX) + w.jitterX[j - 1]),
          float(w.startY + t * (w.endY - w.startY) + w.jitterY[j - 1])};
}

}  // namespace

int main() {
  bench::writeLargeDataBase("WALKS", kLines, kPositions, [](long k) { return float(1 + k % 99); }, positionOf);
  BorderPolygon star = bench::wavyStar(1000);
  bench::writeLargeDataBase("STAR", 1, star.vertexCount, [](long) { return 400.0f; }, [&](long, int j) {
    return Position{star.borderX[std::size_t(j - 1)], star.borderY[std::size_t(j - 1)]};
  });
}
