#include "operations/prepared_border.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "operations/border_polygon.h"
#include "operations/trim_crossing.h"
#include "support/border_cases.h"

namespace kestrel {
namespace {

using test::BorderCase;
using test::BorderShape;

// The box grows with each vertex, so it matches the arrays. The count is 16 bits wide, so a list
// may hold at most 32767 vertices.
BorderPolygon polygonOf(const std::vector<Position>& vertices) {
  BorderPolygon border;
  for (Position v : vertices) {
    border.borderX.push_back(v.x);
    border.borderY.push_back(v.y);
    foldIntoBorderBox(border.box, v.x, v.y);
  }
  border.vertexCount = std::int16_t(vertices.size());
  return border;
}

int plainTest(const BorderPolygon& border, Position p) {
  return borderTest(border.vertexCount, border.borderX, border.borderY, p.x, p.y);
}

// How often each result came up, so that a set can be seen to reach the edges and vertices.
struct Tally {
  std::array<long, 4> results{};  // -1, 0, 1, 2
  long compared = 0;
  // Shifts the result to a slot: -1 goes to 0 and 2 to 3. A result outside -1 to 2 would index
  // past the array.
  void count(int result) {
    ++results[std::size_t(result + 1)];
    ++compared;
  }
};

// Compares the prepared test with borderTest on the case's adversarial
// positions, and the crossing searches between inside and outside ones.
void compareOn(const BorderCase& c, std::size_t count, Tally& tally) {
  BorderPolygon border = makeBorder(c);
  PreparedBorder prepared(border);
  std::mt19937_64 random(c.seed ^ 0x9e3779b97f4a7c15ULL);
  std::vector<Position> positions = test::adversarialPositions(border, random, count);
  // Each position means something only once its flag is set; results other than inside and outside
  // leave both alone.
  Position lastInside{}, lastOutside{};
  bool haveInside = false, haveOutside = false;
  for (Position p : positions) {
    int expected = plainTest(border, p);
    // A failed ASSERT leaves only this function, so the caller has to look for the failure itself.
    ASSERT_EQ(prepared.test(p.x, p.y), expected)
        << describe(c) << " at (" << p.x << ", " << p.y << ") = " << std::hexfloat << p.x << ", " << p.y;
    tally.count(expected);
    if (expected == kInsideBorder) lastInside = p, haveInside = true;
    if (expected == kOutsideBorder) lastOutside = p, haveOutside = true;
    // Needs one position on each side, then searches for about one position in eight.
    if (haveInside && haveOutside && random() % 8 == 0) {
      bool entering = random() % 2 == 0;
      // The search runs from a to b, so entering starts outside and ends inside.
      Position a = entering ? lastOutside : lastInside, b = entering ? lastInside : lastOutside;
      Position plain = findCrossing(border, a, b, entering);
      ASSERT_EQ(findCrossing(prepared, a, b, entering), plain) << describe(c);
    }
  }
}

// Cases of every shape with these vertex counts, positions for each chosen
// so that every case costs borderTest about the same.
Tally compareOnShapes(const std::vector<int>& vertexCounts, int casesEach, std::size_t vertexSteps,
                      std::uint64_t seed) {
  std::mt19937_64 random(seed);
  Tally tally;
  for (int n : vertexCounts) {
    for (int shape = 0; shape < test::kBorderShapes; ++shape) {
      for (int i = 0; i < casesEach; ++i) {
        BorderCase c = test::randomCase(random, BorderShape(shape), n);
        // Counts must be above 0 because of the division. With 1000000 steps, 1000 vertices get
        // 1000 positions, while 8000 would get 125 and is raised to 200.
        compareOn(c, std::max<std::size_t>(200, vertexSteps / std::size_t(n)), tally);
        if (::testing::Test::HasFatalFailure()) return tally;
      }
    }
  }
  return tally;
}

// EXPECT carries on after a failure, so every missing result is named.
void expectEveryResult(const Tally& tally) {
  for (std::size_t r = 0; r < 4; ++r) EXPECT_GT(tally.results[r], 0) << "no result " << int(r) - 1;
}

TEST(PreparedBorder, GivesBorderTestsResultsOnTheSquareAndOtherSmallCases) {
  struct Case {
    std::vector<Position> border;
    std::vector<Position> positions;
  };
  const std::vector<Position> square = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
  std::vector<Position> closedSquare = square;
  // Repeating the first vertex gives a closing edge of no length.
  closedSquare.push_back(square.front());
  const std::vector<Position> onSquare = {{25, 25},     {25, 50},      {0, 25},        {50, 0},       {60, 0},
                                          {-10, 0},     {25, 0.004f},  {25, -0.004f},  {25, 0.005f},  {25, -0.005f},
                                          {49.996f, 25}, {49.995f, 25}, {0, 0},         {50, 50},      {-1, -1}};
  // The third border crosses itself at (5, 5), and the fourth has its vertex (5, 0) on its own
  // first edge.
  const std::vector<Case> cases = {
      {square, onSquare},
      {closedSquare, onSquare},
      {{{0, 0}, {10, 10}, {0, 10}, {10, 0}}, {{5, 2}, {5, 8}, {2, 5}, {8, 5}, {5, 5}, {10, 10}}},
      {{{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}}, {{5, 0}, {10, 10}, {5, 1}, {2, 1}}},
      {{{3, 4}}, {{3, 4}, {0, 0}, {3, 5}}},
      {{{0, 0}, {10, 0}}, {{5, 0}, {0.5f, 0}, {0, 0}, {10, 0}, {15, 0}, {-5, 0}, {5, 1}, {5, -1}}},
      // Beyond the magnitudes the index is built for, every test is borderTest's own.
      {{{0, 0}, {1e20f, 0}, {1e20f, 1e20f}}, {{5e19f, 1e19f}, {5e19f, 0}, {0, 0}, {-1, 0}, {1e20f, 5e19f}}},
      {square, {{1e30f, 25}, {-1e30f, 25}, {25, 3e38f}}},
  };
  for (const Case& c : cases) {
    BorderPolygon border = polygonOf(c.border);
    PreparedBorder prepared(border);
    for (Position p : c.positions) {
      EXPECT_EQ(prepared.test(p.x, p.y), plainTest(border, p)) << c.border.size() << " vertices, at (" << p.x
                                                                << ", " << p.y << ")";
    }
  }
  // No vertex, or a count below none: outside, and nothing read.
  BorderPolygon empty;
  // Set by hand, since polygonOf takes the count from a list; the coordinate arrays stay empty.
  empty.vertexCount = -3;
  EXPECT_EQ(PreparedBorder(empty).test(0, 0), kOutsideBorder);
  empty.vertexCount = 0;
  EXPECT_EQ(PreparedBorder(empty).test(1, 1), kOutsideBorder);
}

// Borders of every size the format holds, each case its vertex counts, how
// many borders of each shape, how much testing each gets and its seed; every
// result of borderTest turns up in each.
TEST(PreparedBorder, AgreesWithBorderTestOnBordersOfEverySize) {
  struct Case {
    std::vector<int> vertexCounts;
    int casesEach;
    std::size_t vertexSteps;  // how much testing each case gets: positions times vertices
    std::uint64_t seed;
  };
  std::vector<int> small;
  for (int n = 1; n <= 20; ++n) small.push_back(n);
  for (const Case& c : {Case{small, 6, 4000, 1}, Case{{100}, 8, 300000, 2}, Case{{1000}, 3, 1000000, 3},
                        Case{{8000, 32767}, 1, 1000000, 4}}) {
    SCOPED_TRACE("borders of " + std::to_string(c.vertexCounts.front()) + " vertices and more, seed " +
                 std::to_string(c.seed));
    expectEveryResult(compareOnShapes(c.vertexCounts, c.casesEach, c.vertexSteps, c.seed));
  }
}

}  // namespace
}  // namespace kestrel
