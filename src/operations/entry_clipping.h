// What trimming makes of one entry against one border: the output entries
// cut from it, each a stretch of its positions, with the crossing points
// where the border cuts a line, in order. Nothing here touches a file, so
// entries may be clipped on several threads, a clipper each.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "database/data_base.h"
#include "operations/border_polygon.h"
#include "operations/prepared_border.h"

namespace kestrel {

// The pieces of the entries clipped, one after the other: each piece's
// positions follow those of the pieces before it.
struct ClippedPieces {
  struct Piece {
    std::int16_t count = 0;
    bool cutAtBorder = false;  // a stretch the border ends, else what is left at the entry's end
  };
  std::vector<Piece> pieces;
  std::vector<Position> positions;

  void clear() {
    pieces.clear();
    positions.clear();
  }
};

class EntryClipper {
 public:
  EntryClipper(const PreparedBorder& border, const BorderBox& box) : border_(border), box_(box) {}

  // Adds the pieces of an entry of `code` with `count` positions (1 or more)
  // to `out`; true for a polygon, which trim passes over with a message.
  bool clip(float code, const Position* positions, int count, ClippedPieces& out);

 private:
  // borderTest of p, as the prepared border gives it. A position the same,
  // bit for bit, as the one tested last gets the same result without the
  // work: the records past the end of a damaged coordinate file all read as
  // (0, 0), and where the prepared border falls back on borderTest, a border
  // of thousands of vertices would be followed for each.
  int test(Position p) {
    auto xBits = std::bit_cast<std::uint32_t>(p.x), yBits = std::bit_cast<std::uint32_t>(p.y);
    if (!last_.valid || last_.xBits != xBits || last_.yBits != yBits) {
      last_ = {true, xBits, yBits, border_.test(p.x, p.y)};
    }
    return last_.result;
  }
  bool outsideBox(Position p) const { return outsideBorderBox(box_, p.x, p.y); }
  bool firstPositionInside(const Position* positions) {
    return !outsideBox(positions[0]) && test(positions[0]) >= 0;
  }
  void clipLine(const Position* positions, int count);
  void filterPositions(const Position* positions, int count);
  void append(Position p) { out_->positions.push_back(p); }
  std::size_t runCount() const { return out_->positions.size() - runStart_; }
  void dropRun() { out_->positions.resize(runStart_); }
  void closeRun(bool cutAtBorder) {
    out_->pieces.push_back({static_cast<std::int16_t>(runCount()), cutAtBorder});
    runStart_ = out_->positions.size();
  }

  struct LastTest {
    bool valid = false;
    std::uint32_t xBits = 0, yBits = 0;
    int result = 0;
  };
  const PreparedBorder& border_;
  BorderBox box_;
  LastTest last_;
  ClippedPieces* out_ = nullptr;
  std::size_t runStart_ = 0;  // where the run being collected begins in out_->positions
};

}  // namespace kestrel
