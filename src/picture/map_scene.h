// What a picture of a data base shows, read once into memory: one mark per
// entry drawn, in the order they are painted, with its positions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/data_base.h"
#include "database/data_base_files.h"
#include "text/text_entry_file.h"
#include "picture/picture_layout.h"
#include "survey/work_progress.h"

namespace kestrel::picture {

// In the order they are painted, each layer over the ones before it: the
// symbols lie under the line-work, which they would hide.
enum class MarkKind : std::uint8_t {
  kArea,         // Polygon: filled lightly, with its outline; an open one outlined only
  kPositionSet,  // MultiPosition: a small dot at each position
  kMarker,       // SinglePosition: a marker at its first position
  kUnclassed,    // no class: a thin grey line
  kLine,         // Line
  kText,         // Text: a small square at its first position, labelled with its text
};

struct Mark {
  MarkKind kind;
  bool filled = false;      // an area whose ring is closed (isClosedRing)
  std::uint16_t style = 0;  // the index of its code in MapScene::codes
  std::uint32_t firstPoint = 0;
  std::uint32_t pointCount = 0;
  float label = 0;          // valueA
  Box box;                  // of its positions, in map units
};

struct MarkSet {
  std::vector<Position> points;
  std::vector<Mark> marks;
  // Entries whose records are not read for a fault (see held_records.h).
  std::uint64_t damagedEntries = 0;
  // A mark of `count` points from firstPoint on.
  Mark markOf(MarkKind kind, std::uint16_t style, float label, std::size_t firstPoint, std::size_t count) const;
};

struct MapScene {
  std::string name;        // the data base as named
  std::string title;       // printable, trailing blanks and zero bytes dropped
  CornerPositions corners;
  std::optional<Box> extent;  // of every position read
  std::vector<float> codes;   // the distinct codes drawn, ascending
  MarkSet map;                // sorted by kind, entries in index order within each kind
  MarkSet border;             // every entry of the border data base; its styles are not used
  std::vector<Position> nodes;
  TextEntryTexts texts;       // the words of the text entries, by their number (valueA)
};

// The words of a text entry: the lines of the record of its number (valueA)
// in the scene's texts, or none, when it is labelled with its number.
const std::vector<std::string>* textWords(const MapScene& scene, const Mark& mark);

struct SceneChoice {
  std::optional<std::vector<float>> codes;  // only entries of these codes; all when none
};

// Reads every entry of the index file's whole records, up to its entry
// count, that holds records by the rules of held_records.h and
// record_claims.h and one position or more, in parts on several threads for
// a large data base. No two entries read share a record, so the memory is
// bounded by the files' size. Style i is the i-th of the distinct codes,
// ascending, given in `codes`. The data base is open for reading alone.
MarkSet readMarks(DataBase& dataBase, const SceneChoice& choice, std::vector<float>* codes, WorkProgress& progress);

MapScene readScene(DataBase& dataBase, const SceneChoice& choice, WorkProgress& progress);

}  // namespace kestrel::picture
