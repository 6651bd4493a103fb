#include "tools/map_scene.h"

#include <algorithm>

#include "database/code_class.h"
#include "database/coordinate_file_format.h"
#include "database/record_routines.h"
#include "textio/errors/run_error.h"
#include "tools/held_runs.h"
#include "tools/info_tool.h"
#include "tools/record_numbers.h"

namespace kestrel::tools {

namespace {

std::optional<MarkKind> kindOf(float code) {
  switch (codeClass(code)) {
    case CodeClass::kPolygon: return MarkKind::kArea;
    case CodeClass::kNone: return MarkKind::kUnclassed;
    case CodeClass::kLine: return MarkKind::kLine;
    case CodeClass::kMultiPosition: return MarkKind::kPositionSet;
    case CodeClass::kSinglePosition: return MarkKind::kMarker;
    case CodeClass::kText: return MarkKind::kText;
  }
  return std::nullopt;
}

struct EntryToDraw {
  MarkKind kind;
  float code;
  float label;
  std::uint32_t first;
  std::uint32_t last;  // within the coordinate file
};

bool chosen(const SceneChoice& choice, float code) {
  return !choice.codes || std::find(choice.codes->begin(), choice.codes->end(), code) != choice.codes->end();
}

std::vector<EntryToDraw> entriesToDraw(ReadOnlyDataBase& dataBase, const SceneChoice& choice, Progress& progress) {
  DataBaseFiles files = dataBase.files();
  DataBaseHead head = readHeader(files);
  float lastEntry = lastHeldEntry(files, head.header.entryCount);
  std::uint64_t held = std::min<std::uint64_t>(files.coordinates.recordsHeld(), kLastSingleRecord);
  std::vector<EntryToDraw> entries;
  std::uint64_t positions = 0;
  forEachUpTo(lastEntry, [&](float k) {
    progress.update("entries read", k, lastEntry);
    EntryRecord entry = readEntry(files, k);
    if (entry.firstRecord <= 0 || !chosen(choice, entry.code)) return;
    std::optional<std::int16_t> count = positionCountIfHeld(entry);
    std::optional<std::uint32_t> first = recordNumberIfValid(entry.firstRecord);
    if (!count || *count < 1 || !first || *first > held) return;
    auto last = static_cast<std::uint32_t>(std::min<std::uint64_t>(RecordSpan{*first, std::uint32_t(*count)}.last(), held));
    positions += last - *first + 1;
    entries.push_back({*kindOf(entry.code), entry.code, entry.valueA, *first, last});
  });
  // A sound data base holds each position in a record of its own.
  if (positions > held) {
    raiseError(kIllegalFunctionCall, "the entries of " + dataBase.paths().name + " claim more positions than " +
                                         dataBase.paths().coordinates + " holds; see kestrel check");
  }
  return entries;
}

}  // namespace

void MarkSet::add(MarkKind kind, std::uint16_t style, float label, std::size_t firstPoint) {
  Mark mark{kind, style, static_cast<std::uint32_t>(firstPoint), static_cast<std::uint32_t>(points.size() - firstPoint),
            label, {}};
  const Position& p = points[firstPoint];
  mark.box = {p.x, p.y, p.x, p.y};
  for (std::size_t i = firstPoint + 1; i < points.size(); ++i) {
    mark.box.minX = std::min<double>(mark.box.minX, points[i].x);
    mark.box.maxX = std::max<double>(mark.box.maxX, points[i].x);
    mark.box.minY = std::min<double>(mark.box.minY, points[i].y);
    mark.box.maxY = std::max<double>(mark.box.maxY, points[i].y);
  }
  marks.push_back(mark);
}

MarkSet readMarks(ReadOnlyDataBase& dataBase, const SceneChoice& choice, std::vector<float>* codes,
                  Progress& progress) {
  std::vector<EntryToDraw> entries = entriesToDraw(dataBase, choice, progress);
  std::vector<float> styles;
  for (const EntryToDraw& entry : entries) styles.push_back(entry.code + 0.0f);
  std::sort(styles.begin(), styles.end());
  styles.erase(std::unique(styles.begin(), styles.end()), styles.end());

  MarkSet set;
  std::uint64_t positions = 0;
  for (const EntryToDraw& entry : entries) positions += entry.last - entry.first + 1;
  set.points.reserve(positions);
  set.marks.reserve(entries.size());
  double done = 0;
  for (const EntryToDraw& entry : entries) {
    std::size_t start = set.points.size();
    forEachHeldRun(dataBase.coordinates(), entry.first, entry.last,
                   [&set](const std::uint8_t* records, std::uint32_t, std::uint32_t count) {
                     for (std::uint32_t i = 0; i < count; ++i) {
                       set.points.push_back(decodePosition(records + i * kCoordinateRecordSize));
                     }
                   });
    auto style = static_cast<std::uint16_t>(std::lower_bound(styles.begin(), styles.end(), entry.code + 0.0f) -
                                            styles.begin());
    set.add(entry.kind, style, entry.label, start);
    progress.update("entries read", ++done, double(entries.size()));
  }
  std::stable_sort(set.marks.begin(), set.marks.end(),
                   [](const Mark& x, const Mark& y) { return x.kind < y.kind; });
  if (codes) *codes = std::move(styles);
  return set;
}

MapScene readScene(ReadOnlyDataBase& dataBase, const SceneChoice& choice, Progress& progress) {
  MapScene scene;
  DataBaseHead head = readHeader(dataBase.files());
  scene.name = dataBase.paths().name;
  std::string title = head.title;
  while (!title.empty() && (title.back() == ' ' || title.back() == '\0')) title.pop_back();
  scene.title = printableTitle(title);
  scene.corners = head.corners;
  scene.map = readMarks(dataBase, choice, &scene.codes, progress);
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
