// Hand-made data bases for tests, written and read byte by byte with the file
// layouts (independently of the record routines under test), and node files.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "database/data_base.h"
#include "database/node_file.h"

namespace kestrel::test {

struct TestEntry {
  float code = 0;
  std::vector<Position> positions;
  float valueA = 0;
  float valueB = 0;
  // When set, written as stored instead of the packed record numbers.
  bool explicitRecords = false;
  float firstRecord = 0;
  float lastRecord = 0;
};

struct TestDataBase {
  std::string title = "TESTMAP ";  // written as 8 bytes, padded with blanks
  CornerPositions corners{};
  IndexHeader header{};            // entryCount and lastUsedRecord are filled in by pack()
  std::vector<TestEntry> entries;
};

// An entry whose index record is written with the record numbers given,
// with `positions` from record |firstRecord| on.
TestEntry storedAs(float code, float firstRecord, float lastRecord, std::vector<Position> positions = {});

// Packs positions from record 6 on (unless an entry has explicit records),
// sets entryCount and lastUsedRecord and writes base.NDX and base.LSF.
// secondValue is written as given in header.secondValue.
void writeDataBase(const std::string& base, TestDataBase db);

// What a data base holds according to its header and entries.
struct StoredEntry {
  EntryRecord record;
  std::vector<Position> positions;
};
struct StoredDataBase {
  IndexHeader header;
  std::string title;
  CornerPositions corners;
  std::vector<StoredEntry> entries;
};
StoredDataBase readDataBase(const std::string& base);

std::vector<unsigned char> mbfBytes(float value);
// The singles one after the other, four bytes each.
std::vector<unsigned char> singleBytes(std::initializer_list<float> values);
// The parts one after the other, as the expected bytes of a file.
std::vector<unsigned char> joinBytes(std::initializer_list<std::vector<unsigned char>> parts);

// An index file as bytes: record 1 with the header in bytes 1-12 and the two
// singles `headerTail` in bytes 13-20 (which the header routine leaves as
// the record buffer held them), then one record for each entry.
std::vector<unsigned char> indexFileBytes(const IndexHeader& header, std::array<float, 2> headerTail,
                                          const std::vector<EntryRecord>& entries);
// A coordinate file as bytes: the title padded with blanks to 8 bytes (or cut
// to them), the four corners, then the positions from record 6 on.
std::vector<unsigned char> coordinateFileBytes(const std::string& title, const CornerPositions& corners,
                                               const std::vector<Position>& positions);
// A node file as bytes: record 1 with the count and eight blanks, then nodes.
std::vector<unsigned char> nodeFileBytes(std::int16_t nodeCount, const std::vector<NodeRecord>& nodes);
// Bytes written over a file's from `offset` on, the file grown with zeros
// where it is shorter; an MBF single written so.
void patchBytes(const std::string& path, std::size_t offset, const std::vector<unsigned char>& bytes);
void patchSingle(const std::string& path, std::size_t offset, float value);

// nodeCount and nodes of a node file, read byte by byte.
std::vector<NodeRecord> readNodes(const std::string& base, std::int16_t* nodeCount = nullptr);

}  // namespace kestrel::test
