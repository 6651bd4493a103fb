// Feature codes fall into classes by range, both ends included, compared on
// the single value: 1-99 and 600-699 Line, 100-299 SinglePosition, 300-399
// MultiPosition, 400-499 Polygon, 500-599 Text; any other value has no class.
#pragma once

namespace kestrel {

enum class CodeClass { kNone, kLine, kSinglePosition, kMultiPosition, kPolygon, kText };

CodeClass codeClass(float code);

// Line and Polygon entries: the ones whose ends make nodes and that fragment cuts.
// Tested on the ranges themselves, as codeClass would place them, for the
// loops that ask it of every entry.
inline bool isLineWork(float code) {
  return (code >= 1 && code <= 99) || (code >= 600 && code <= 699) || (code >= 400 && code <= 499);
}

}  // namespace kestrel
