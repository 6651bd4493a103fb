/*
 * Tests ranges that do not overlap; a code in a gap, such as 99.5, falls through to kNone, as does
 * NaN, which fails every comparison.
 */
#include "database/code_class.h"

namespace kestrel {

CodeClass codeClass(float code) {
  auto within = [code](float low, float high) { return code >= low && code <= high; };
  if (within(1, 99) || within(600, 699)) return CodeClass::kLine;
  if (within(100, 199) || within(200, 299)) return CodeClass::kSinglePosition;
  if (within(300, 399)) return CodeClass::kMultiPosition;
  if (within(400, 499)) return CodeClass::kPolygon;
  if (within(500, 599)) return CodeClass::kText;
  return CodeClass::kNone;
}

}  // namespace kestrel
