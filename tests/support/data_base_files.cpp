/*
 * Builds data base files byte by byte for the tests and reads them back, without the program's own
 * file routines; just the coding of single numbers is shared with it. Writers collect a whole file
 * in a byte vector that grows with zeros as fields are put into it, then write it in one go.
 * Readers take the whole file and treat bytes past its end as zero, so short files can be read
 * too. Records are numbered from 1 in the coordinate file, while index and node files start with a
 * header record that entry or node 1 follows.
 */
#include "support/data_base_files.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "database/coding.h"
#include "support/temp_dir.h"

namespace kestrel::test {

// The flag makes writeDataBase keep these record numbers, which may be negative, overlapping or
// fractional, instead of dealing out the next free ones.
TestEntry storedAs(float code, float firstRecord, float lastRecord, std::vector<Position> positions) {
  TestEntry entry{code, std::move(positions)};
  entry.explicitRecords = true;
  entry.firstRecord = firstRecord;
  entry.lastRecord = lastRecord;
  return entry;
}

namespace {

void putSingle(std::vector<unsigned char>& bytes, std::size_t offset, float value) {
  // Grows the vector but never shortens it, so fields may be put in any order and gaps read as
  // zero.
  if (bytes.size() < offset + 4) bytes.resize(offset + 4, 0);
  encodeMbfSingle(value, bytes.data() + offset);
}

// A field cut short loses its last byte, the exponent, first. With that byte 0 the value is zero,
// whatever the other bytes hold.
float singleAt(const std::vector<unsigned char>& bytes, std::size_t offset) {
  unsigned char field[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < 4 && offset + i < bytes.size(); ++i) field[i] = bytes[offset + i];
  return decodeMbfSingle(field);
}

// The record must be at least 1, or the subtraction wraps round. Record 6 of 8 bytes starts at 40,
// just behind the title and corners.
std::size_t recordOffset(float record, std::size_t length) { return (std::size_t(record) - 1) * length; }

}  // namespace

std::vector<unsigned char> mbfBytes(float value) {
  std::vector<unsigned char> bytes(4);
  encodeMbfSingle(value, bytes.data());
  return bytes;
}

std::vector<unsigned char> singleBytes(std::initializer_list<float> values) {
  std::vector<unsigned char> bytes;
  // Putting at the current size appends.
  for (float value : values) putSingle(bytes, bytes.size(), value);
  return bytes;
}

// Takes the header as given and does not count the entries, so a test can make the two disagree.
std::vector<unsigned char> indexFileBytes(const IndexHeader& header, std::array<float, 2> headerTail,
                                          const std::vector<EntryRecord>& entries) {
  std::vector<unsigned char> bytes = singleBytes(
      {header.entryCount, header.secondValue, header.lastUsedRecord, headerTail[0], headerTail[1]});
  for (const EntryRecord& e : entries) {
    auto record = singleBytes({e.firstRecord, e.lastRecord, e.code, e.valueA, e.valueB});
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

std::vector<unsigned char> coordinateFileBytes(const std::string& title, const CornerPositions& corners,
                                               const std::vector<Position>& positions) {
  std::string padded = title;
  // Pads a short title with spaces and cuts a long one, as the first record has exactly 8 bytes.
  padded.resize(8, ' ');
  std::vector<unsigned char> bytes(padded.begin(), padded.end());
  auto append = [&bytes](Position p) {
    putSingle(bytes, bytes.size(), p.x);
    putSingle(bytes, bytes.size(), p.y);
  };
  for (const Position& corner : corners) append(corner);
  for (const Position& p : positions) append(p);
  return bytes;
}

std::vector<unsigned char> joinBytes(std::initializer_list<std::vector<unsigned char>> parts) {
  std::vector<unsigned char> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

void writeDataBase(const std::string& base, TestDataBase db) {
  std::vector<unsigned char> index(20, 0), coordinates(40, 0);
  std::string title = db.title;
  title.resize(8, ' ');
  std::memcpy(coordinates.data(), title.data(), 8);
  for (int i = 0; i < 4; ++i) {
    putSingle(coordinates, 8 * (i + 1), db.corners[i].x);
    putSingle(coordinates, 8 * (i + 1) + 4, db.corners[i].y);
  }
  // Records 1 to 5 hold the title and the corners, so the first free record is 6.
  float last = 5;
  for (std::size_t k = 0; k < db.entries.size(); ++k) {
    TestEntry& e = db.entries[k];
    if (!e.explicitRecords) {
      // Three positions after record 5 give records 6 to 8. An entry without positions gets a last
      // record one below its first, a count of 0.
      e.firstRecord = last + 1;
      e.lastRecord = last + float(e.positions.size());
      last = e.lastRecord;
    }
    // Positions of an explicit entry go from record |firstRecord| on, as rotate reads them.
    float from = std::fabs(e.firstRecord);
    // A first record of 0 has no place in the file, so its positions are not written; -6 writes
    // from record 6 on.
    for (std::size_t j = 0; j < e.positions.size() && from >= 1; ++j) {
      std::size_t at = recordOffset(from + float(j), 8);
      putSingle(coordinates, at, e.positions[j].x);
      putSingle(coordinates, at + 4, e.positions[j].y);
    }
    std::size_t at = 20 * (k + 1);
    putSingle(index, at, e.firstRecord);
    putSingle(index, at + 4, e.lastRecord);
    putSingle(index, at + 8, e.code);
    putSingle(index, at + 12, e.valueA);
    putSingle(index, at + 16, e.valueB);
  }
  // The count and the last used record are worked out here; of the caller's header just the second
  // value is used. Explicit entries leave the last used record as it was.
  putSingle(index, 0, float(db.entries.size()));
  putSingle(index, 4, db.header.secondValue);
  putSingle(index, 8, last);
  writeBytes(base + ".NDX", index);
  writeBytes(base + ".LSF", coordinates);
}

StoredDataBase readDataBase(const std::string& base) {
  std::vector<unsigned char> index = readBytes(base + ".NDX");
  std::vector<unsigned char> coordinates = readBytes(base + ".LSF");
  StoredDataBase db;
  db.header = {singleAt(index, 0), singleAt(index, 4), singleAt(index, 8)};
  db.title.assign(8, '\0');
  for (std::size_t i = 0; i < 8 && i < coordinates.size(); ++i) db.title[i] = static_cast<char>(coordinates[i]);
  for (int i = 0; i < 4; ++i) db.corners[i] = {singleAt(coordinates, 8 * (i + 1)), singleAt(coordinates, 8 * (i + 1) + 4)};
  // A fractional count is cut down, 2.5 to 2. Entries past the end of the file come back as zeros
  // with no positions.
  for (int k = 1; k <= int(db.header.entryCount); ++k) {
    std::size_t at = 20 * std::size_t(k);
    StoredEntry e;
    e.record = {singleAt(index, at), singleAt(index, at + 4), singleAt(index, at + 8), singleAt(index, at + 12),
                singleAt(index, at + 16)};
    // A first record below 1 or above the last gives no positions, but the entry itself is still
    // returned.
    for (float r = e.record.firstRecord; r >= 1 && r <= e.record.lastRecord; r += 1) {
      std::size_t p = recordOffset(r, 8);
      e.positions.push_back({singleAt(coordinates, p), singleAt(coordinates, p + 4)});
    }
    db.entries.push_back(e);
  }
  return db;
}

std::vector<unsigned char> nodeFileBytes(std::int16_t nodeCount, const std::vector<NodeRecord>& nodes) {
  // The count takes the first two bytes, and the other eight of the record stay spaces.
  std::vector<unsigned char> bytes(10, ' ');
  encodeFixed16(nodeCount, bytes.data());
  for (const NodeRecord& node : nodes) {
    std::size_t at = bytes.size();
    bytes.resize(at + 10);
    encodeMbfSingle(node.x, bytes.data() + at);
    encodeMbfSingle(node.y, bytes.data() + at + 4);
    encodeFixed16(node.endCount, bytes.data() + at + 8);
  }
  return bytes;
}

std::vector<NodeRecord> readNodes(const std::string& base, std::int16_t* nodeCount) {
  std::vector<unsigned char> bytes = readBytes(base + ".NOD");
  // Leaves the count something to be decoded from: an empty file gives a count of 0.
  bytes.resize(std::max<std::size_t>(bytes.size(), 10), 0);
  std::int16_t count = decodeFixed16(bytes.data());
  if (nodeCount) *nodeCount = count;
  std::vector<NodeRecord> nodes;
  // Stops at the count or at the last whole record, whichever comes first. Node 3 needs bytes 30
  // to 39, so a file of 39 bytes gives two nodes.
  for (int i = 1; i <= count && 10 * std::size_t(i) + 10 <= bytes.size(); ++i) {
    const unsigned char* record = bytes.data() + 10 * i;
    nodes.push_back({decodeMbfSingle(record), decodeMbfSingle(record + 4), decodeFixed16(record + 8)});
  }
  return nodes;
}

void patchBytes(const std::string& path, std::size_t offset, const std::vector<unsigned char>& bytes) {
  std::vector<unsigned char> all = readBytes(path);
  // A patch past the end lengthens the file, with zeros in the gap.
  if (all.size() < offset + bytes.size()) all.resize(offset + bytes.size(), 0);
  std::copy(bytes.begin(), bytes.end(), all.begin() + std::ptrdiff_t(offset));
  writeBytes(path, all);
}

void patchSingle(const std::string& path, std::size_t offset, float value) { patchBytes(path, offset, mbfBytes(value)); }

}  // namespace kestrel::test
