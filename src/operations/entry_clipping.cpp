#include "operations/entry_clipping.h"

#include "database/code_class.h"
#include "operations/trim_crossing.h"

namespace kestrel {

// Only the positions are classified, never the segments between them: every
// inside stretch becomes an output entry, with the crossing points found where
// the line enters and leaves. A stretch still open at the end stays in the run.
void EntryClipper::clipLine(const Position* positions, int count) {
  int prev = test(positions[0]);
  if (prev >= 0) append(positions[0]);
  for (int j = 1; j < count; ++j) {
    Position a = positions[j - 1];
    Position b = positions[j];
    int cur = test(b);
    if (prev >= 0 && cur >= 0) {
      append(b);
    } else if (prev < 0 && cur >= 0) {
      dropRun();
      append(findCrossing(border_, a, b, true));
      append(b);
    } else if (prev >= 0 && cur < 0) {
      append(findCrossing(border_, a, b, false));
      closeRun(true);
    }
    prev = cur;
  }
}

// The inside positions, up to the first position beyond the border's box.
void EntryClipper::filterPositions(const Position* positions, int count) {
  for (int j = 0; j < count; ++j) {
    Position p = positions[j];
    if (outsideBox(p)) return;
    if (test(p) >= 0) append(p);
  }
}

bool EntryClipper::clip(float code, const Position* positions, int count, ClippedPieces& out) {
  out_ = &out;
  runStart_ = out.positions.size();
  bool polygon = false;
  switch (codeClass(code)) {
    case CodeClass::kLine:
      clipLine(positions, count);
      break;
    case CodeClass::kSinglePosition:
      if (firstPositionInside(positions)) append(positions[0]);
      break;
    case CodeClass::kMultiPosition:
      filterPositions(positions, count);
      break;
    case CodeClass::kPolygon:
      polygon = true;
      break;
    case CodeClass::kText:
      if (firstPositionInside(positions)) {
        for (int j = 0; j < count; ++j) append(positions[j]);
      }
      break;
    case CodeClass::kNone:
      break;
  }
  if (runCount() != 0) closeRun(false);
  return polygon;
}

}  // namespace kestrel
