// Feature codes fall into classes by range, both ends included, compared on
// the single value: 1-99 and 600-699 Line, 100-299 SinglePosition, 300-399
// MultiPosition, 400-499 Polygon, 500-599 Text; any other value has no class.
#pragma once

namespace kestrel {

enum class CodeClass { kNone, kLine, kSinglePosition, kMultiPosition, kPolygon, kText };

CodeClass codeClass(float code);

// Line and Polygon entries: the ones whose ends make nodes and that fragment cuts.
inline bool isLineWork(float code) {
  CodeClass c = codeClass(code);
  return c == CodeClass::kLine || c == CodeClass::kPolygon;
}

}  // namespace kestrel
