/*
 * Reads a data base into the lists of positions and marks that a picture is painted from.
 * readScene takes the name, title and corners from the head, has readMarks read the entries, then
 * finds the extent of the positions. readMarks appends the positions of all entries to one vector,
 * sorts the marks into a list for each kind, and joins the lists once every code is known, because
 * a style is an index into the complete sorted list of codes. readScene leaves the border and the
 * nodes empty.
 */
#include "tools/map_scene.h"

#include <algorithm>
#include <array>

#include "database/code_class.h"
#include "database/coordinate_file_format.h"
#include "database/record_routines.h"
#include "textio/errors/run_error.h"
#include "tools/code_counts.h"
#include "tools/held_runs.h"
#include "tools/info_tool.h"
#include "tools/record_numbers.h"

namespace kestrel::tools {

namespace {

MarkKind kindOf(float code) {
  switch (codeClass(code)) {
    case CodeClass::kPolygon: return MarkKind::kArea;
    case CodeClass::kLine: return MarkKind::kLine;
    case CodeClass::kMultiPosition: return MarkKind::kPositionSet;
    case CodeClass::kSinglePosition: return MarkKind::kMarker;
    case CodeClass::kText: return MarkKind::kText;
    case CodeClass::kNone: break;
  }
  return MarkKind::kUnclassed;
}

// No list chooses every entry, while an empty list chooses none. Codes are compared exactly.
bool chosen(const SceneChoice& choice, float code) {
  return !choice.codes || std::find(choice.codes->begin(), choice.codes->end(), code) != choice.codes->end();
}

// Relies on kText staying the last kind: one added after it would index past the arrays below.
constexpr std::size_t kKinds = std::size_t(MarkKind::kText) + 1;

}  // namespace

// Takes every position from firstPoint to the end of the vector, so it must be called after an
// entry's positions are appended and before the next entry's. There must be at least one, since
// the box starts from the first.
Mark MarkSet::markOf(MarkKind kind, std::uint16_t style, float label, std::size_t firstPoint) const {
  Mark mark{kind, style, static_cast<std::uint32_t>(firstPoint), static_cast<std::uint32_t>(points.size() - firstPoint),
            label, {}};
  const Position& p = points[firstPoint];
  float minX = p.x, maxX = p.x, minY = p.y, maxY = p.y;
  for (std::size_t i = firstPoint + 1; i < points.size(); ++i) {
    minX = std::min(minX, points[i].x);
    maxX = std::max(maxX, points[i].x);
    minY = std::min(minY, points[i].y);
    maxY = std::max(maxY, points[i].y);
  }
  mark.box = {minX, minY, maxX, maxY};
  return mark;
}

MarkSet readMarks(ReadOnlyDataBase& dataBase, const SceneChoice& choice, std::vector<float>* codes,
                  Progress& progress) {
  DataBaseFiles files = dataBase.files();
  DataBaseHead head = readHeader(files);
  float lastEntry = lastHeldEntry(files, head.header.entryCount);
  auto held = static_cast<std::uint32_t>(std::min<std::uint64_t>(files.coordinates.recordsHeld(), kLastSingleRecord));
  MarkSet set;
  set.points.reserve(held);  // at most one position a record; pages are taken only as they fill
  // Marks of each kind as read, with their codes: they are painted kind by kind.
  std::array<std::vector<Mark>, kKinds> byKind;
  std::array<std::vector<float>, kKinds> codesByKind;
  CodeCounts distinct;
  forEachUpTo(lastEntry, [&](float k) {
    // Before the tests below, so entries that are skipped still move the progress on.
    progress.update("entries read", k, lastEntry);
    EntryRecord entry = readEntry(files, k);
    if (entry.firstRecord <= 0 || !chosen(choice, entry.code)) return;
    std::optional<std::int16_t> count = positionCountIfHeld(entry);
    std::optional<std::uint32_t> first = recordNumberIfValid(entry.firstRecord);
    if (!count || *count < 1 || !first || *first > held) return;
    // An entry that runs past the end of the file is cut short: 10 positions from record 95 of 100
    // become the 6 in records 95 to 100. The check below counts only these 6, and comes before
    // they are read, so the vector stays within the room reserved.
    auto last = static_cast<std::uint32_t>(std::min<std::uint64_t>(RecordSpan{*first, std::uint32_t(*count)}.last(), held));
    // A sound data base holds each position in a record of its own: more
    // positions than records are overlapping entries, which would cost
    // memory without end.
    if (set.points.size() + (last - *first + 1) > held) {
      raiseError(kIllegalFunctionCall, "the entries of " + dataBase.paths().name + " claim more positions than " +
                                           dataBase.paths().coordinates + " holds; see kestrel check");
    }
    std::size_t start = set.points.size();
    // Runs are appended in turn, so an entry's positions form one unbroken stretch, as firstPoint
    // and pointCount require.
    forEachHeldRun(files.coordinates, *first, last, [&set](const std::uint8_t* records, std::uint32_t, std::uint32_t n) {
      for (std::uint32_t i = 0; i < n; ++i) set.points.push_back(decodePosition(records + i * kCoordinateRecordSize));
    });
    MarkKind kind = kindOf(entry.code);
    // Style 0 is a placeholder until the loop at the end sets the real one.
    byKind[std::size_t(kind)].push_back(set.markOf(kind, 0, entry.valueA, start));
    // Adding zero turns a negative zero into a plain one and leaves other codes as they are.
    codesByKind[std::size_t(kind)].push_back(entry.code + 0.0f);
    distinct.add(entry.code);
  });

  std::vector<float> styles = distinct.codes();
  std::size_t marks = 0;
  for (const std::vector<Mark>& kind : byKind) marks += kind.size();
  set.marks.reserve(marks);
  // Kinds are taken in the order of the enum, which is the order of painting.
  for (std::size_t kind = 0; kind < kKinds; ++kind) {
    for (std::size_t i = 0; i < byKind[kind].size(); ++i) {
      Mark mark = byKind[kind][i];
      // With codes 100, 200 and 300, an entry of code 200 gets style 1. Each code looked up here
      // was also added to `distinct`, so the search finds it.
      mark.style = static_cast<std::uint16_t>(
          std::lower_bound(styles.begin(), styles.end(), codesByKind[kind][i]) - styles.begin());
      set.marks.push_back(mark);
    }
    byKind[kind] = {};
    codesByKind[kind] = {};
  }
  if (codes) *codes = std::move(styles);
  return set;
}

MapScene readScene(ReadOnlyDataBase& dataBase, const SceneChoice& choice, Progress& progress) {
  MapScene scene;
  DataBaseHead head = readHeader(dataBase.files());
  scene.name = dataBase.paths().name;
  // Trimmed before it is made printable, as zero bytes would by then be written out as \x00. A
  // title of nothing but blanks and zero bytes ends up empty.
  std::string title = head.title;
  while (!title.empty() && (title.back() == ' ' || title.back() == '\0')) title.pop_back();
  scene.title = printableTitle(title);
  scene.corners = head.corners;
  scene.map = readMarks(dataBase, choice, &scene.codes, progress);
  // Covers only the positions of chosen entries, not the sheet's corners, and stays without a
  // value when there are none.
  for (const Position& p : scene.map.points) {
    if (!scene.extent) scene.extent = Box{p.x, p.y, p.x, p.y};
    scene.extent->minX = std::min<double>(scene.extent->minX, p.x);
    scene.extent->maxX = std::max<double>(scene.extent->maxX, p.x);
    scene.extent->minY = std::min<double>(scene.extent->minY, p.y);
    scene.extent->maxY = std::max<double>(scene.extent->maxY, p.y);
  }
  return scene;
}

}  // namespace kestrel::tools
