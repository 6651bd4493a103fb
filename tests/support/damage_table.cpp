/*
 * Writes the small sound data base D and supplies a table of the ways to damage it, each with the
 * output expected of the readers. A case holds a function that changes D's files in place, so the
 * sound files must be written anew before each one: the damages patch fixed offsets, cut to fixed
 * sizes and are not undone. Offsets come from two small field functions, which the readers' tests
 * can use as well. Expected lines that many cases share are constants, and a case spells out its
 * own line where its damage changes more. The table is built once and handed out by reference.
 */
#include "support/damage_table.h"

#include <cstdint>
#include <filesystem>
#include <utility>

#include "support/data_base_files.h"
#include "support/temp_dir.h"

namespace kestrel::test {

void writeSoundDataBase() {
  TestDataBase db;
  db.title = "DAMAGED";
  // Records 2 to 5 in this order, so corner 2 is (100, 0) in record 3. The corner cases patch that
  // record's y.
  db.corners = {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}};
  // The classes are chosen so that leaving out one entry shows in the expected lines: each of the
  // four is the sole one of its kind. The text at (70,70) is also the farthest position, so the
  // extent shrinks to 60 without it, while the single position at (40,40) lies inside the extent
  // and leaves it alone.
  db.entries = {
      {10, {{10, 10}, {20, 10}, {30, 20}}},
      {150, {{40, 40}}},
      {410, {{50, 50}, {60, 50}, {60, 60}, {50, 50}}},
      {510, {{70, 70}}, 1, 0},
  };
  writeDataBase("D", db);
  // writeDataBase makes no node file, so it is spelled out here. The line gives its two ends as
  // nodes and its middle position none; the polygon starts and ends at (50,50), which therefore
  // counts 2 ends; the single position and the text add nothing. The check compares this list with
  // what the node builder finds, so it must follow the entries above.
  writeBytes("D.NOD", nodeFileBytes(3, {{10, 10, 1}, {30, 20, 1}, {50, 50, 2}}));
}

// With 3 entries the records are 6 to 7, 7 to 8 and 8 to 9. The records are given explicitly
// because writeDataBase would otherwise lay the entries side by side without overlap.
void writeChainedEntries(const std::string& base, int entries) {
  TestDataBase db;
  for (int k = 1; k <= entries; ++k) {
    // Neighbours agree on the record they share: entry k puts (k + 1, 1) into record k + 6, and
    // entry k + 1 writes the same position there as its first. The order of writing thus makes no
    // difference to the coordinates, and the overlap is the one thing the entries have in common.
    db.entries.push_back(storedAs(150, float(k + 5), float(k + 6), {{float(k), 1}, {float(k + 1), 1}}));
  }
  // Entries with explicit records do not move the header's last used record, so it stays 5 here
  // however long the chain is.
  writeDataBase(base, db);
}

// Entries count from 1, and k = 0 would address the header, which fills the first 20 bytes. The
// fields follow the enumerators' order, 4 bytes each: entryField(2, EntryField::kLast) is 40 + 4 =
// 44. A new enumerator must keep to the order in the file.
std::size_t entryField(int k, EntryField field) { return 20 * std::size_t(k) + 4 * std::size_t(field); }
// Records count from 1, so record must be at least 1; field is 0 for x and 1 for y. The exponent
// is the last byte of a single, hence the + 3 in the table: positionField(7, 0) + 3 is 48 + 3 =
// 51, the exponent byte of the x of 20 in entry 1. As 20 is 0.625 * 2^5, its byte is 128 + 5 =
// 133; set to 193 it makes 0.625 * 2^65, the 2.305843e+19 in that case's extent, and 192 gives
// half of that.
std::size_t positionField(int record, int field) { return 8 * std::size_t(record - 1) + 4 * std::size_t(field); }

namespace {

// Cuts the file or lengthens it with zero bytes, and throws if the file is missing, so a damage
// that cannot be done fails its test instead of passing for a sound file. Cutting D.LSF from 112
// to 108 bytes leaves 13 whole records and the x of record 14, whose y the menu then reads as
// zero. D.NDX at 93 keeps the header, three entries and 13 bytes of the fourth.
void resize(const char* path, std::uintmax_t bytes) { std::filesystem::resize_file(path, bytes); }
// Changes the record numbers of entry k and nothing else: the coordinates, the header's last used
// record and the node file still describe the sound data base. That is why moving the single
// position or the text brings no node fault, as neither has ends in the node file.
void setRecords(int k, float first, float last) {
  patchSingle("D.NDX", entryField(k, EntryField::kFirst), first);
  patchSingle("D.NDX", entryField(k, EntryField::kLast), last);
}

// What the readers give for the sound data base, and for one whose entry 2
// (the single position) or entry 4 (the text) they pass over.
constexpr const char* kSoundInfo = "positions 3 1 0 4 1 0; x 10 to 70, y 10 to 70";
// In painting order, not entry order: the polygon's area comes first although it is entry 3. The
// numbers count positions, so the closed polygon has 4 with its repeated start.
constexpr const char* kSoundDraw = "area 4, marker 1, line 3, text 1; nodes 3";
// Here the numbers are entry numbers, or node numbers in the last layer, and not counts as in the
// lines for info and draw.
constexpr const char* kSoundDriver = "lines 1; single_positions 2; polygons 3; texts 4; nodes 1 2 3";
// Also the export of many damaged cases, since the menu does not judge the entries: overlapping
// records, for instance, are written out as they stand.
constexpr const char* kSoundExport = "1:3 2:1 3:4 4:1";
// Entry 2 is gone from the second count, and the extent is that of the sound data base.
constexpr const char* kWithoutTwoInfo = "positions 3 0 0 4 1 0; x 10 to 70, y 10 to 70; damaged 1";
// The nodes come from the node file and not from the entries, so they stay at 3 when an entry is
// passed over.
constexpr const char* kWithoutTwoDraw = "area 4, line 3, text 1; damaged 1; nodes 3";
// The driver's line has no count of damaged entries; that an entry was passed over is told in the
// case's driverWarning.
constexpr const char* kWithoutTwoDriver = "lines 1; polygons 3; texts 4; nodes 1 2 3";
// Without the text at (70,70) the extent ends at the polygon's 60.
constexpr const char* kWithoutFourInfo = "positions 3 1 0 4 0 0; x 10 to 60, y 10 to 60; damaged 1";
constexpr const char* kWithoutFourDraw = "area 4, marker 1, line 3; damaged 1; nodes 3";
// Also used for the cut index file, where entry 4 is not read at all. There info and draw get
// lines of their own, because they report no damaged entry.
constexpr const char* kWithoutFourDriver = "lines 1; single_positions 2; polygons 3; nodes 1 2 3";
// For a node file that is missing or gives no nodes: the whole nodes layer is absent, while the
// four entries are read as usual.
constexpr const char* kWithoutNodes = "lines 1; single_positions 2; polygons 3; texts 4";

// Each row fills DamageCase by position: name, damage, check lines, info, draw, driver, driver
// warning, export. Several neighbours are plain strings, so two swapped ones still compile and
// show up as failing tests. The damages are lambdas without captures, as the field is a plain
// function pointer; they name D's files relative to the current directory.
std::vector<DamageCase> makeCases() {
  // Bare offsets in D.NDX are header fields: 0 is the entry count, 4 the second value and 8 the
  // last used record. In D.NOD the count is a 16-bit integer with its low byte first, so F4 01 is
  // 500 and FF FF is -1. Node n starts at 10 n, so the stale file has the x of node 3 changed from
  // 50 to 51 at offset 30. A node file of 15 bytes holds the count and half a node, which makes 0
  // whole nodes.
  return {
      {"Sound", [] {}, {}, kSoundInfo, kSoundDraw, kSoundDriver, "", kSoundExport},
      // An interrupted copy: the last record of the coordinate file cut short.
      {"CutCoordinateFile", [] { resize("D.LSF", 108); },
       {"fault: coordinate file: D.LSF: the last 4 bytes are no whole record (108 bytes in all, records of 8)",
        "fault: header: last used record 14, but the coordinate file holds 13 records",
        "fault: entry 4: records 14 to 14 end in a record of which the coordinate file holds only 4 of 8 bytes"},
       kWithoutFourInfo, kWithoutFourDraw, kWithoutFourDriver,
       "entry 4: records 14 to 14 end in a record of which the coordinate file holds only 4 of 8 bytes: the entry "
       "is passed over",
       "1:3 2:1 3:4 4:1; zeros 1"},
      // The menu reads an entry of the cut record (its first 13 bytes and
      // zeros); the judging readers take whole records only.
      {"CutIndexFile", [] { resize("D.NDX", 93); },
       {"fault: index file: D.NDX: the last 13 bytes are no whole record (93 bytes in all, records of 20)",
        "fault: header: entry count 4, but the index file holds 3 entries"},
       "positions 3 1 0 4 0 0; x 10 to 60, y 10 to 60", "area 4, marker 1, line 3; nodes 3", kWithoutFourDriver,
       "D.NDX: the last 13 bytes are no whole record (93 bytes in all, records of 20): they are not read",
       kSoundExport},
      {"EntryCountPastTheIndex", [] { patchSingle("D.NDX", 0, 7); },
       {"fault: header: entry count 7, but the index file holds 4 entries"}, kSoundInfo, kSoundDraw, kSoundDriver,
       "header: entry count 7, but the index file holds 4 entries: the rest are not read", kSoundExport},
      // The node builder takes the entries the count gives: fewer nodes.
      {"FractionalEntryCount", [] { patchSingle("D.NDX", 0, 2.5f); },
       {"fault: header: entry count 2.5 is not a whole number of 0 or more",
        "fault: node file: node count 3, but the node builder finds 2 nodes"},
       "positions 3 1 0 0 0 0; x 10 to 40, y 10 to 40", "marker 1, line 3; nodes 3", "lines 1; single_positions 2; nodes 1 2 3",
       "header: entry count 2.5 is not a whole number of 0 or more: entries 1 to 2 are read", "1:3 2:1"},
      {"NegativeEntryCount", [] { patchSingle("D.NDX", 0, -1); },
       {"fault: header: entry count -1 is not a whole number of 0 or more",
        "fault: node file: node count 3, but the node builder finds 0 nodes"},
       "positions 0 0 0 0 0 0; no positions", "nodes 3", "nodes 1 2 3",
       "header: entry count -1 is not a whole number of 0 or more: no entries are read", ""},
      // A count no index file holds costs what the file holds.
      {"AbsurdEntryCount", [] { patchSingle("D.NDX", 0, 1e30f); },
       {"fault: header: entry count 1e+30, but the index file holds 4 entries"}, kSoundInfo, kSoundDraw, kSoundDriver,
       "header: entry count 1e+30, but the index file holds 4 entries: the rest are not read", kSoundExport},
      {"LastUsedRecordPastTheCoordinates", [] { patchSingle("D.NDX", 8, 20); },
       {"fault: header: last used record 20, but the coordinate file holds 14 records"}, kSoundInfo, kSoundDraw,
       kSoundDriver, "", kSoundExport},
      {"LastUsedRecordBelowTheRecordsInUse", [] { patchSingle("D.NDX", 8, 12); },
       {"fault: header: last used record 12 is below record 14, the last of entry 4"}, kSoundInfo, kSoundDraw,
       kSoundDriver, "", kSoundExport},
      // The menu reads records past the end as zeros.
      {"RecordsPastTheEnd", [] { setRecords(2, 20, 21); },
       {"fault: entry 2: records 20 to 21 lie past the end of the coordinate file (14 records)"}, kWithoutTwoInfo,
       kWithoutTwoDraw, kWithoutTwoDriver,
       "entry 2: records 20 to 21 lie past the end of the coordinate file (14 records): the entry is passed over",
       "1:3 2:2 3:4 4:1; zeros 4"},
      {"RecordsPartlyPastTheEnd", [] { setRecords(4, 14, 15); },
       {"fault: entry 4: records 14 to 15 lie past the end of the coordinate file (14 records)"}, kWithoutFourInfo,
       kWithoutFourDraw, kWithoutFourDriver,
       "entry 4: records 14 to 15 lie past the end of the coordinate file (14 records): the entry is passed over",
       "1:3 2:1 3:4 4:2; zeros 2"},
      {"CountBelowZero", [] { setRecords(2, 9, 7); },
       {"fault: entry 2: last record 7 lies before first record 9: a count below zero"}, kWithoutTwoInfo,
       kWithoutTwoDraw, kWithoutTwoDriver,
       "entry 2: last record 7 lies before first record 9: a count below zero: the entry is passed over",
       "1:3 2:-1 3:4 4:1"},
      // A count a 16-bit positionCount cannot hold ends the menu's export.
      {"CountBeyond16Bits", [] { setRecords(2, 9, 40000); },
       {"fault: entry 2: first record 9 and last record 40000 span more than 32767 positions"}, kWithoutTwoInfo,
       kWithoutTwoDraw, kWithoutTwoDriver,
       "entry 2: first record 9 and last record 40000 span more than 32767 positions: the entry is passed over",
       "error: Overflow"},
      {"HugeCount", [] { setRecords(2, 9, 1e30f); },
       {"fault: entry 2: first record 9 and last record 1e+30 span more than 32767 positions"}, kWithoutTwoInfo,
       kWithoutTwoDraw, kWithoutTwoDriver,
       "entry 2: first record 9 and last record 1e+30 span more than 32767 positions: the entry is passed over",
       "error: Overflow"},
      {"RecordsBeyondTheRecordNumbers", [] { setRecords(2, 16777215, 16777216); },
       {"fault: entry 2: records 16777215 to 16777216 reach past record 16777215, the last that record numbers "
        "name one by one"},
       kWithoutTwoInfo, kWithoutTwoDraw, kWithoutTwoDriver,
       "entry 2: records 16777215 to 16777216 reach past record 16777215", "1:3 2:2 3:4 4:1; zeros 4"},
      // The operations pass such an entry over: no positions, a warning.
      {"FirstRecordZero", [] { patchSingle("D.NDX", entryField(2, EntryField::kFirst), 0); },
       {"warning: entry 2: first record 0 is 0 or less: the operations pass it over"},
       "positions 3 0 0 4 1 0; x 10 to 70, y 10 to 70", "area 4, line 3, text 1; nodes 3", kWithoutTwoDriver,
       "entry 2: first record 0 is 0 or less: the operations pass it over", "1:3 3:4 4:1"},
      // Line-work of a negative record: the node builder ends there.
      {"LineWorkTheBuilderCannotRead", [] { patchSingle("D.NDX", entryField(1, EntryField::kFirst), -6); },
       {"fault: node file: not compared: the node builder ends with Bad record number at entry 1",
        "warning: entry 1: first record -6 is 0 or less: the operations pass it over"},
       "positions 0 1 0 4 1 0; x 40 to 70, y 40 to 70", "area 4, marker 1, text 1; nodes 3",
       "single_positions 2; polygons 3; texts 4; nodes 1 2 3",
       "entry 1: first record -6 is 0 or less: the operations pass it over", "2:1 3:4 4:1"},
      // The record routines round 8.5 and 9.5: records 8 and 10, no run.
      {"FirstRecordNotWhole", [] { patchSingle("D.NDX", entryField(2, EntryField::kFirst), 8.5f); },
       {"fault: entry 2: first record 8.5 is not a whole number, so its positions are no run of records"},
       kWithoutTwoInfo, kWithoutTwoDraw, kWithoutTwoDriver,
       "entry 2: first record 8.5 is not a whole number, so its positions are no run of records: the entry is "
       "passed over",
       "1:3 2:2 3:4 4:1"},
      {"OverlappingEntries", [] { setRecords(2, 8, 8); },
       {"fault: entry 2: records 8 to 8 overlap those of entry 1"}, kWithoutTwoInfo, kWithoutTwoDraw,
       kWithoutTwoDriver, "entry 2: records 8 to 8 overlap those of entry 1: the entry is passed over", kSoundExport},
      // Claims out of record order take every reader's slower way.
      {"OverlapOutOfRecordOrder", [] { setRecords(4, 7, 7); },
       {"fault: entry 4: records 7 to 7 overlap those of entry 1"}, kWithoutFourInfo, kWithoutFourDraw,
       kWithoutFourDriver, "entry 4: records 7 to 7 overlap those of entry 1: the entry is passed over",
       kSoundExport},
      {"RecordsOfTheTitleAndCorners", [] { setRecords(2, 4, 4); },
       {"fault: entry 2: records 4 to 4 overlap the title and corners (records 1 to 5)"}, kWithoutTwoInfo,
       kWithoutTwoDraw, kWithoutTwoDriver,
       "entry 2: records 4 to 4 overlap the title and corners (records 1 to 5): the entry is passed over",
       kSoundExport},
      // Odd values: the records are held, and read as they stand.
      {"ExponentByte254InAPosition", [] { patchBytes("D.LSF", positionField(7, 0) + 3, {254}); },
       {"fault: entry 1: 1 position value has exponent byte 254 or 255 (a magnitude of 2^125 or more), the first in "
        "record 7"},
       "positions 3 1 0 4 1 0; x 10 to 5.316912e+37, y 10 to 70", kSoundDraw, kSoundDriver, "", kSoundExport},
      {"ExponentByte255InAnEntry", [] { patchBytes("D.NDX", entryField(3, EntryField::kValueB) + 3, {255}); },
       {"fault: entry 3: value B has exponent byte 254 or 255 (a magnitude of 2^125 or more)"}, kSoundInfo,
       kSoundDraw, kSoundDriver, "", kSoundExport},
      {"ExponentByte255InTheHeader", [] { patchBytes("D.NDX", 4 + 3, {255}); },
       {"fault: header: second value has exponent byte 254 or 255 (a magnitude of 2^125 or more)"}, kSoundInfo,
       kSoundDraw, kSoundDriver, "", kSoundExport},
      {"ExponentByte254InACorner", [] { patchBytes("D.LSF", positionField(3, 1) + 3, {254}); },
       {"fault: corner 2: y has exponent byte 254 or 255 (a magnitude of 2^125 or more)"}, kSoundInfo, kSoundDraw,
       kSoundDriver, "", kSoundExport},
      {"APositionThatReadsAsZero", [] { patchBytes("D.LSF", positionField(9, 1), {1, 2, 3, 0}); },
       {"warning: entry 2: 1 position value has exponent byte 0, 1 or 2 with other bytes set: read as 0, the first "
        "in record 9"},
       "positions 3 1 0 4 1 0; x 10 to 70, y 0 to 70", kSoundDraw, kSoundDriver, "", "1:3 2:1 3:4 4:1; zeros 1"},
      {"AValueThatReadsAsZero", [] { patchBytes("D.NDX", entryField(4, EntryField::kValueA), {0, 0, 5, 2}); },
       {"warning: entry 4: value A has exponent byte 0, 1 or 2 with other bytes set: read as 0"}, kSoundInfo,
       kSoundDraw, kSoundDriver, "", kSoundExport},
      // Squares of magnitudes from 2^64 on overflow a single, as trim's border test takes them.
      {"APositionWhoseSquareOverflows", [] { patchBytes("D.LSF", positionField(7, 0) + 3, {193}); },
       {"warning: entry 1: 1 position value has exponent byte 193 to 253 (a magnitude of 2^64 or more, whose "
        "square overflows a single), the first in record 7"},
       "positions 3 1 0 4 1 0; x 10 to 2.305843e+19, y 10 to 70", kSoundDraw, kSoundDriver, "", kSoundExport},
      {"ACornerWhoseSquareOverflows", [] { patchBytes("D.LSF", positionField(3, 1) + 3, {253}); },
       {"warning: corner 2: y has exponent byte 193 to 253 (a magnitude of 2^64 or more, whose square overflows a "
        "single)"},
       kSoundInfo, kSoundDraw, kSoundDriver, "", kSoundExport},
      {"APositionJustShortOf2To64", [] { patchBytes("D.LSF", positionField(7, 0) + 3, {192}); }, {},
       "positions 3 1 0 4 1 0; x 10 to 1.1529215e+19, y 10 to 70", kSoundDraw, kSoundDriver, "", kSoundExport},
      {"CodeOfNoClass", [] { patchSingle("D.NDX", entryField(2, EntryField::kCode), 700); },
       {"warning: entry 2: code 700 has no class"}, "positions 3 0 0 4 1 1; x 10 to 70, y 10 to 70",
       "area 4, unclassed 1, line 3, text 1; nodes 3", "lines 1; polygons 3; texts 4; unclassed 2; nodes 1 2 3", "",
       kSoundExport},
      // The node file: missing, short, stale; the entries are read as ever.
      {"NodeFileMissing", [] { std::filesystem::remove("D.NOD"); }, {"fault: node file: D.NOD is missing"},
       kSoundInfo, "error: D.NOD: file not found", kWithoutNodes,
       "D.NDX: no node file beside it: the nodes layer is left out", kSoundExport},
      {"NodeFileShort", [] { resize("D.NOD", 15); },
       {"fault: node file: D.NOD holds 15 bytes, too few for its node count of 3"}, kSoundInfo,
       "area 4, marker 1, line 3, text 1; nodes 0", kWithoutNodes,
       "D.NOD: the node count is 3, the file holds 0: the rest are not read", kSoundExport},
      {"NodeFileEmpty", [] { resize("D.NOD", 0); },
       {"fault: node file: D.NOD holds 0 bytes, too few for its node count"}, kSoundInfo,
       "area 4, marker 1, line 3, text 1; nodes 0", kWithoutNodes, "", kSoundExport},
      {"NodeCountBeyondTheNodeFile", [] { patchBytes("D.NOD", 0, {0xF4, 0x01}); },
       {"fault: node file: D.NOD holds 40 bytes, too few for its node count of 500"}, kSoundInfo, kSoundDraw,
       kSoundDriver, "D.NOD: the node count is 500, the file holds 3: the rest are not read", kSoundExport},
      {"NegativeNodeCount", [] { patchBytes("D.NOD", 0, {0xFF, 0xFF}); },
       {"fault: node file: node count -1, but the node builder finds 3 nodes",
        "warning: node file: D.NOD holds 30 bytes past the end of the data base's records (40 bytes in all)"},
       kSoundInfo,
       "area 4, marker 1, line 3, text 1; nodes 0", kWithoutNodes, "D.NOD: the node count is -1: no nodes are read",
       kSoundExport},
      {"StaleNodeFile", [] { patchSingle("D.NOD", 10 * 3, 51); },
       {"fault: node file: node 3 differs from the node builder's: (50, 50) with 2 ends"}, kSoundInfo, kSoundDraw,
       kSoundDriver, "", kSoundExport},
      {"NodeFilePadding", [] { patchBytes("D.NOD", 5, {'x'}); },
       {"fault: node file: bytes 3 to 10 of record 1 are not eight spaces"}, kSoundInfo, kSoundDraw, kSoundDriver, "",
       kSoundExport},
      // Readers never look past the records in use; what lies there, in
      // whole records, is no part of the data base.
      {"BytesPastTheEndOfEachFile",
       [] {
         // One index record, 12 coordinate records and 3 odd bytes, giving the 120, 208 and 43
         // bytes of the warnings. The first pair states its type so that the braced ones after it
         // can take it.
         for (auto [name, bytes] : {std::pair{"D.NDX", 20}, {"D.LSF", 96}, {"D.NOD", 3}}) {
           // The size is read before the file grows, and the added bytes are zeros. The header
           // still gives 4 entries and last record 14, which is how check can tell where the data
           // base's own records stop.
           resize(name, std::filesystem::file_size(name) + std::uintmax_t(bytes));
         }
       },
       {"warning: index file: D.NDX holds 20 bytes past the end of the data base's records (120 bytes in all)",
        "warning: coordinate file: D.LSF holds 96 bytes past the end of the data base's records (208 bytes in all)",
        "warning: node file: D.NOD holds 3 bytes past the end of the data base's records (43 bytes in all)"},
       kSoundInfo, kSoundDraw, kSoundDriver, "", kSoundExport},
      // Every entry past the end; the menu's node builder reads ends of zeros.
      {"EmptyCoordinateFile", [] { resize("D.LSF", 0); },
       {"fault: header: last used record 14, but the coordinate file holds 0 records",
        "fault: entry 1: records 6 to 8 lie past the end of the coordinate file (0 records)",
        "fault: entry 2: records 9 to 9 lie past the end of the coordinate file (0 records)",
        "fault: entry 3: records 10 to 13 lie past the end of the coordinate file (0 records)",
        "fault: entry 4: records 14 to 14 lie past the end of the coordinate file (0 records)",
        "fault: node file: node count 3, but the node builder finds 1 node",
        "fault: node file: node 1 differs from the node builder's: (0, 0) with 4 ends"},
       "positions 0 0 0 0 0 0; no positions; damaged 4", "damaged 4; nodes 3", "nodes 1 2 3",
       "entry 1: records 6 to 8 lie past the end of the coordinate file (0 records): the entry is passed over",
       "1:3 2:1 3:4 4:1; zeros 18"},
  };
}

}  // namespace

// gtest finds this through the namespace of DamageCase, so it has to stay in kestrel::test.
void PrintTo(const DamageCase& damage, std::ostream* out) { *out << damage.name; }

const std::vector<DamageCase>& damageCases() {
  // Built on the first call, so the table is complete even for a caller that runs while static
  // objects are still being set up. The reference stays good until the program ends.
  static const std::vector<DamageCase> cases = makeCases();
  return cases;
}

}  // namespace kestrel::test
