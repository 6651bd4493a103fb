// The entries of a data base being written, held until it is closed: then
// they are written in the order of their entry numbers exactly as the import
// writes a data base (the header with the title and corners, the positions
// packed from record 6 on with each entry after its positions, the index
// header again, then the node file from the node builder).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "database/data_base.h"
#include "database/data_base_files.h"
#include "gis/error_boundary.h"

namespace kestrel::gis {

// What one feature gives: one entry per part, all with its code and values.
struct FeatureEntries {
  std::optional<double> entryNumber;  // from the `entry` field, when set
  float code = 0;
  float valueA = 0;
  float valueB = 0;
  std::vector<std::vector<Position>> parts;
};

class PendingEntries {
 public:
  // Adds the entries of one feature after the ones added so far; refuses
  // (false, with why) what would pass the most entries or positions a data
  // base can number, or the nodes a node file can count, and then adds
  // nothing.
  bool add(FeatureEntries feature, std::string& why);

  // Entries with an entry number come first, in the order of their numbers,
  // then those without, each group in the order added; the parts of a
  // feature stay together, in their order.
  void writeTo(DataBase& db, const DataBaseTitle& title, const CornerPositions& corners, Place& place) const;

  // Corners 1 to 4 of the rectangle around every position held (lower left,
  // lower right, upper right, upper left), or all (0, 0) when none is held.
  CornerPositions extentCorners() const;

 private:
  struct Entry {
    double order;  // the entry number, or the largest double when there is none
    float code;
    float valueA;
    float valueB;
    std::size_t firstPosition;  // index into positions_
    std::int16_t count;
  };
  // Whether the ends of this feature's line-work still fit a node file: at
  // most 32767 distinct positions, at most 32767 ends at each. The node set
  // does not depend on the order of the entries, so this holds when they are
  // sorted; only an entry of line-work without positions, whose ends the node
  // builder reads from the records around it, is not counted here.
  bool endsFit(const FeatureEntries& feature, std::string& why);
  void countEnds(const FeatureEntries& feature);

  std::vector<Entry> entries_;
  std::vector<Position> positions_;
  std::unordered_map<std::uint64_t, int> endsAt_;  // by exactPositionKey
  std::vector<std::uint64_t> newEnds_;             // endsFit's own, kept to spare allocations
};

}  // namespace kestrel::gis
