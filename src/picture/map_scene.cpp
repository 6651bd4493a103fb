/*
 * Reads the entries of a data base into a MarkSet: one array of positions in entry order, and
 * marks that each point to a stretch of it, sorted by kind and then by entry. readMarks works in
 * two parallel stages. takeEntries picks and counts the entries of each part, the counts are
 * summed into starting places, and placeEntries then fills the arrays. Since each part has its own
 * stretches, the threads need no lock. readScene adds the title, corners and extent, and textWords
 * finds the words of a text mark.
 */
#include "picture/map_scene.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <cmath>
#include <cstdint>

#include "database/code_class.h"
#include "database/coordinate_file_format.h"
#include "database/extent.h"
#include "database/held_records.h"
#include "database/index_file_format.h"
#include "database/parallel_work.h"
#include "database/polygon_ring.h"
#include "database/record_claims.h"
#include "database/record_routines.h"
#include "survey/code_counts.h"
#include "survey/held_runs.h"
#include "survey/printable_title.h"

namespace kestrel::picture {

using survey::CodeCounts;
using survey::forEachHeldRun;

namespace {

// The number of the kind sets the painting order, because marks are sorted by it and painted as
// they stand.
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

// No list takes every code; an empty list takes none. Codes are compared exactly.
bool chosen(const SceneChoice& choice, float code) {
  return !choice.codes || std::find(choice.codes->begin(), choice.codes->end(), code) != choice.codes->end();
}

// Holds only while kText is the last kind: arrays of this size are indexed by kind.
constexpr std::size_t kKinds = std::size_t(MarkKind::kText) + 1;

}  // namespace

// The positions must already be in place, since the box and the test for a closed ring are worked
// out from them.
Mark MarkSet::markOf(MarkKind kind, std::uint16_t style, float label, std::size_t firstPoint, std::size_t count) const {
  Mark mark{kind, false, style, static_cast<std::uint32_t>(firstPoint), static_cast<std::uint32_t>(count), label, {}};
  const Position* p = points.data() + firstPoint;
  mark.box = boxOf(Extent::of({p, count}));
  mark.filled = kind == MarkKind::kArea && isClosedRing({p, count});
  return mark;
}

namespace {

// Entries worth a part of the reading of their own.
constexpr std::uint64_t kEntriesPerPart = 65536;

// An entry to be drawn, before its positions are read.
struct TakenEntry {
  float code;
  float valueA;
  std::uint32_t first;  // record
  std::uint32_t count;  // of the records held
  MarkKind kind;
};

// What a part of the entries takes, in entry order.
struct TakenPart {
  std::vector<TakenEntry> entries;
  std::array<std::size_t, kKinds> ofKind{};
  std::uint64_t positions = 0;
  CodeCounts codes;
  ClaimsInOrder inOrder;       // the claims of all its entries, chosen or not
  std::uint64_t damaged = 0;   // entries with a fault of their records, chosen or not
};

// Every chosen entry from `first` to `last` that holds records, and one
// position or more. The overlaps are those the claims say as they come in,
// or with `overlapping` (entry numbers, ascending) those.
TakenPart takeEntries(DataBaseFiles files, const SceneChoice& choice, const RecordsOnDisk& coordinates,
                      std::uint32_t first, std::uint32_t last, const std::vector<std::uint32_t>* overlapping,
                      const std::function<void(std::uint64_t)>& done) {
  TakenPart part;
  for (std::uint32_t n = first; n <= last; ++n) {
    if (n % 4096 == 0) done(n - first);
    EntryRecord entry = readEntry(files, float(n));
    EntryRecords records = entryRecords(entry, coordinates);
    if (!records.held()) {
      // An entry that is merely passed over is left out without being counted as damaged.
      part.damaged += records.fault != EntryFault::kPassedOver;
      continue;
    }
    if (records.count == 0) continue;
    // Claimed before the code is looked at, so that overlaps and the damaged count do not depend
    // on which codes were chosen.
    std::uint32_t other = part.inOrder.add({records.first, static_cast<std::uint32_t>(records.last()), n});
    bool overlaps = overlapping ? std::binary_search(overlapping->begin(), overlapping->end(), n) : other != 0;
    if (overlaps) {
      ++part.damaged;
      continue;
    }
    if (!chosen(choice, entry.code)) continue;
    MarkKind kind = kindOf(entry.code);
    // Adding zero turns a code of -0 into 0 and leaves every other number as it is.
    part.entries.push_back({entry.code + 0.0f, entry.valueA, records.first, records.count, kind});
    ++part.ofKind[std::size_t(kind)];
    part.positions += records.count;
    part.codes.add(entry.code);
  }
  return part;
}

// The positions of a part's entries read into place, and their marks made
// where they go: kind by kind, each kind in entry order.
void placeEntries(DataBaseFiles files, const TakenPart& part, const std::vector<float>& styles, std::size_t firstPoint,
                  std::array<std::size_t, kKinds> nextMark, MarkSet& set) {
  for (const TakenEntry& entry : part.entries) {
    Position* into = set.points.data() + firstPoint;
    // The last record is included: first 10 and count 3 read records 10 to 12. The count is never
    // zero here, as takeEntries drops such entries. `into` moves on from run to run.
    forEachHeldRun(files.coordinates, entry.first, entry.first + entry.count - 1,
                   [&into](const std::uint8_t* records, std::uint32_t, std::uint32_t n) {
                     for (std::uint32_t i = 0; i < n; ++i) *into++ = decodePosition(records + i * kCoordinateRecordSize);
                   });
    // The style is the code's place in the ascending list: with styles 1, 2.5 and 7, code 2.5 gets
    // style 1. Every taken code is in the list, so the search finds it.
    auto style = static_cast<std::uint16_t>(std::lower_bound(styles.begin(), styles.end(), entry.code) - styles.begin());
    set.marks[nextMark[std::size_t(entry.kind)]++] = set.markOf(entry.kind, style, entry.valueA, firstPoint, entry.count);
    firstPoint += entry.count;
  }
}

}  // namespace

MarkSet readMarks(DataBase& dataBase, const SceneChoice& choice, std::vector<float>* codes, WorkProgress& progress) {
  DataBaseFiles files = dataBase.files();
  DataBaseHead head = readHeader(files);
  RecordsOnDisk coordinates = RecordsOnDisk::of(dataBase.coordinateBytes(), kCoordinateRecordSize);
  float lastEntry = lastEntryOnDisk(head.header.entryCount, RecordsOnDisk::of(dataBase.indexBytes(), kIndexRecordSize));
  std::uint32_t entries = entriesUpTo(lastEntry);
  const int parts = partsFor(entries, kEntriesPerPart);
  // Each part on files of its own, but the first, on the caller's.
  std::vector<std::unique_ptr<DataBase>> own(static_cast<std::size_t>(parts));
  for (int part = 1; part < parts; ++part) {
    own[std::size_t(part)] = std::make_unique<DataBase>(dataBase.paths(), FileAccess::kReadOnly);
  }
  auto filesOf = [&](int part) { return part == 0 ? files : own[std::size_t(part)]->files(); };

  std::vector<TakenPart> taken(static_cast<std::size_t>(parts));
  // Replaces every part's result, so it can be run a second time without counting anything twice.
  auto take = [&](const std::vector<std::uint32_t>* overlapping) {
    runInParallel(parts, [&](int part) {
      Share share = shareOf(entries, parts, part);
      auto done = [&](std::uint64_t n) {
        // Only the first part reports, and its count is scaled up to stand for all: 4096 entries
        // read in one of four parts show as 16384.
        if (part == 0) progress.update("entries read", double(n) * parts, double(entries));
      };
      // Shares count from 0 and leave out their end, entries count from 1: a share from 0 to 65536
      // is entries 1 to 65536.
      taken[std::size_t(part)] = takeEntries(filesOf(part), choice, coordinates, std::uint32_t(share.begin) + 1,
                                             std::uint32_t(share.end), overlapping, done);
    });
  };
  take(nullptr);
  std::vector<ClaimsInOrder> orders;
  for (const TakenPart& part : taken) orders.push_back(part.inOrder);
  if (!settledInParts(orders)) {
    // Claims out of record order, or reaching back into an earlier part:
    // the overlaps found on all of them, and the entries taken again.
    std::vector<std::uint32_t> overlapping;
    for (const Overlap& overlap : overlapsOfEntries(entries, coordinates, [&](std::uint32_t k) {
           return readEntry(files, float(k));
         })) {
      // takeEntries looks these up by binary search and so needs them ascending.
      overlapping.push_back(overlap.entry);
    }
    take(&overlapping);
  }

  std::uint64_t positions = 0;
  std::array<std::size_t, kKinds> ofKind{};
  CodeCounts distinct;
  MarkSet set;
  for (const TakenPart& part : taken) {
    positions += part.positions;
    for (std::size_t kind = 0; kind < kKinds; ++kind) ofKind[kind] += part.ofKind[kind];
    distinct.add(part.codes);
    set.damagedEntries += part.damaged;
  }
  std::vector<float> styles = distinct.codes();
  // Both arrays get their full size before the threads start, since growing them later would move
  // what the threads write to.
  set.points.resize(positions);
  std::size_t marks = 0;
  for (std::size_t count : ofKind) marks += count;
  set.marks.resize(marks);
  // Where each part's positions and each part's marks of each kind begin.
  std::vector<std::size_t> firstPoints;
  std::vector<std::array<std::size_t, kKinds>> firstMarks;
  std::size_t point = 0;
  std::array<std::size_t, kKinds> mark{};
  // Each kind begins where the one before it ends: counts of 2, 3 and 4 give the places 0, 2 and
  // 5. If the first part then holds 1 and 2 of the first two kinds, the second part begins them at
  // 1 and 4.
  for (std::size_t kind = 1; kind < kKinds; ++kind) mark[kind] = mark[kind - 1] + ofKind[kind - 1];
  for (const TakenPart& part : taken) {
    firstPoints.push_back(point);
    firstMarks.push_back(mark);
    point += part.positions;
    for (std::size_t kind = 0; kind < kKinds; ++kind) mark[kind] += part.ofKind[kind];
  }
  runInParallel(parts, [&](int part) {
    auto i = std::size_t(part);
    placeEntries(filesOf(part), taken[i], styles, firstPoints[i], firstMarks[i], set);
  });
  // Moved out only now, because placeEntries looks up styles in this list.
  if (codes) *codes = std::move(styles);
  return set;
}

const std::vector<std::string>* textWords(const MapScene& scene, const Mark& mark) {
  float number = mark.label;
  // The range is tested before the cast below, which would be undefined for a number that does not
  // fit. NaN fails the test too, and a number such as 2.5 names no record. The result points into
  // the scene's texts and lasts only as long as they do.
  if (scene.texts.empty() || !(number >= 0 && number <= INT16_MAX) || number != std::floor(number)) return nullptr;
  auto record = scene.texts.find(static_cast<std::int16_t>(number));
  return record == scene.texts.end() ? nullptr : &record->second;
}

// Leaves the nodes, border and texts for the caller to fill in.
MapScene readScene(DataBase& dataBase, const SceneChoice& choice, WorkProgress& progress) {
  MapScene scene;
  DataBaseHead head = readHeader(dataBase.files());
  scene.name = dataBase.paths().name;
  std::string title = head.title;
  while (!title.empty() && (title.back() == ' ' || title.back() == '\0')) title.pop_back();
  scene.title = survey::printableTitle(title);
  scene.corners = head.corners;
  scene.map = readMarks(dataBase, choice, &scene.codes, progress);
  Extent extent = Extent::of(scene.map.points);
  // With no positions the extent stays unset, which drawDataBase passes on as a null pointer.
  if (!extent.empty()) scene.extent = boxOf(extent);
  return scene;
}

}  // namespace kestrel::picture
