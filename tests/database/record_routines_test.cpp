#include "database/record_routines.h"

#include <gtest/gtest.h>

#include "textio/files/random_file.h"
#include "support/data_base_files.h"
#include "support/temp_dir.h"
#include "textio/files/file_table.h"
#include "textio/errors/run_error.h"

namespace kestrel {
namespace {

using testing::mbfBytes;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

std::vector<unsigned char> concat(std::initializer_list<std::vector<unsigned char>> parts) {
  std::vector<unsigned char> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

void openInput(const std::string& base) {
  openRandomFile(1, base + ".NDX", 20);
  openRandomFile(2, base + ".LSF", 8);
}

void openOutput(const std::string& base) {
  openRandomFile(3, base + ".NDX", 20);
  openRandomFile(4, base + ".LSF", 8);
}

TEST(ReadHeader, GivesAbsoluteValuesButTheEntryCountAsStored) {
  TempDir dir;
  writeBytes("IN.NDX", concat({mbfBytes(-3), mbfBytes(-7), mbfBytes(-40)}));
  writeBytes("IN.LSF", concat({{'T', 'I', 'T', 'L', 'E', ' ', 0, 'X'}, mbfBytes(1.5f), mbfBytes(-2)}));
  openInput("IN");
  DataBaseHead head = readHeader();
  closeAllFiles();
  EXPECT_EQ(head.header.entryCount, -3);
  EXPECT_EQ(head.header.secondValue, 7);
  EXPECT_EQ(head.header.lastUsedRecord, 40);
  EXPECT_EQ(head.title, std::string("TITLE \0X", 8));
  EXPECT_EQ(head.corners[0], (Position{1.5f, -2}));
  // Corners beyond a short coordinate file read as (0, 0).
  EXPECT_EQ(head.corners[3], (Position{0, 0}));
}

TEST(ReadHeader, AMissingTitleReadsAsEightZeroBytes) {
  TempDir dir;
  openInput("EMPTY");
  DataBaseHead head = readHeader();
  closeAllFiles();
  EXPECT_EQ(head.title, std::string(8, '\0'));
  EXPECT_EQ(head.header.entryCount, 0);
}

TEST(ReadEntry, FieldsAsStoredAndTheirPositionCount) {
  TempDir dir;
  std::vector<unsigned char> index(20, 0);
  auto entry = concat({mbfBytes(10), mbfBytes(9), mbfBytes(101), mbfBytes(2.5f), mbfBytes(-1)});
  index.insert(index.end(), entry.begin(), entry.end());
  writeBytes("IN.NDX", index);
  openInput("IN");
  EntryRecord record = readEntry(1);
  closeAllFiles();
  EXPECT_EQ(record, (EntryRecord{10, 9, 101, 2.5f, -1}));
  EXPECT_EQ(positionCount(record), 0);
}

TEST(PositionCount, RoundsHalfToEvenAndRefusesCountsBeyond16Bits) {
  EXPECT_EQ(positionCount({6, 10, 0, 0, 0}), 5);
  EXPECT_EQ(positionCount({6, 6, 0, 0, 0}), 1);
  EXPECT_EQ(positionCount({6.5f, 7, 0, 0, 0}), 2);  // 1.5 rounds to 2
  EXPECT_EQ(positionCount({7.5f, 8, 0, 0, 0}), 2);  // 1.5 again
  EXPECT_EQ(positionCount({6, 5.5f, 0, 0, 0}), 0);  // 0.5 rounds to 0
  EXPECT_EQ(positionCount({-10, 20, 0, 0, 0}), 31);
  EXPECT_EQ(positionCount({1, 32767, 0, 0, 0}), 32767);
  EXPECT_EQ(positionCount({32774, 6, 0, 0, 0}), -32767);
  for (EntryRecord beyond : {EntryRecord{1, 32768, 0, 0, 0}, EntryRecord{40000, 6, 0, 0, 0}}) {
    try {
      positionCount(beyond);
      ADD_FAILURE() << "no overflow for " << beyond.firstRecord << ".." << beyond.lastRecord;
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), kOverflow);
    }
  }
}

TEST(WriteHeader, KeepsBytes13To20AndTheTailOfAShortTitleFromTheBuffers) {
  TempDir dir;
  openOutput("OUT");
  CornerPositions corners{{{1, 2}, {3, 4}, {5, 6}, {7, 8}}};
  writeHeader(0, 5, 5, 0, "LONGTITLE!", corners);  // first 8 characters only
  writeEntry(1, {6, 6, 12, 2.5f, 7});
  writePosition(6, {9, 10});
  writeHeader(1, 5, 6, 0, "AB", corners);  // bytes 13-20 and title bytes 3-8 keep the buffers
  closeAllFiles();
  auto index = readBytes("OUT.NDX");
  auto expectedHeader = concat({mbfBytes(1), mbfBytes(5), mbfBytes(6), mbfBytes(2.5f), mbfBytes(7)});
  EXPECT_EQ(std::vector<unsigned char>(index.begin(), index.begin() + 20), expectedHeader);
  auto coordinates = readBytes("OUT.LSF");
  ASSERT_EQ(coordinates.size(), 48u);
  // The coordinate buffer last held position (9, 10), so "AB" leaves its bytes 3-8 in the title.
  auto lastPosition = concat({mbfBytes(9), mbfBytes(10)});
  std::vector<unsigned char> title(coordinates.begin(), coordinates.begin() + 8);
  EXPECT_EQ(title[0], 'A');
  EXPECT_EQ(title[1], 'B');
  EXPECT_EQ(std::vector<unsigned char>(title.begin() + 2, title.end()),
            std::vector<unsigned char>(lastPosition.begin() + 2, lastPosition.end()));
  EXPECT_EQ(std::vector<unsigned char>(coordinates.begin() + 40, coordinates.end()),
            concat({mbfBytes(9), mbfBytes(10)}));
}

TEST(WriteHeader, HeaderOnlyLeavesTheTitleAndCornersUntouched) {
  TempDir dir;
  std::vector<unsigned char> old(40, 0x5A);
  writeBytes("OUT.LSF", old);
  openOutput("OUT");
  writeHeader(3, 1, 20, 1, "NEWTITLE", {});
  closeAllFiles();
  EXPECT_EQ(readBytes("OUT.LSF"), old);
  auto index = readBytes("OUT.NDX");
  EXPECT_EQ(std::vector<unsigned char>(index.begin(), index.begin() + 12),
            concat({mbfBytes(3), mbfBytes(1), mbfBytes(20)}));
}

TEST(RecordRoutines, AnOutputWrittenOverALongerDataBaseShowsOnlyItsOwnContent) {
  TempDir dir;
  testing::TestDataBase old;
  for (int k = 0; k < 5; ++k) old.entries.push_back({float(k + 1), {{1, 1}, {2, 2}, {3, 3}}});
  testing::writeDataBase("OUT", old);
  auto oldIndex = readBytes("OUT.NDX");
  openOutput("OUT");
  writePosition(6, {42, 43});
  writeEntry(1, {6, 6, 77, 0, 0});
  writeHeader(1, 5, 6, 0, "NEWMAP  ", {});
  closeAllFiles();
  auto index = readBytes("OUT.NDX");
  ASSERT_EQ(index.size(), oldIndex.size());
  EXPECT_TRUE(std::equal(index.begin() + 40, index.end(), oldIndex.begin() + 40));  // old records kept
  testing::StoredDataBase db = testing::readDataBase("OUT");
  ASSERT_EQ(db.entries.size(), 1u);
  EXPECT_EQ(db.entries[0].record.code, 77);
  EXPECT_EQ(db.entries[0].positions, (std::vector<Position>{{42, 43}}));
}

TEST(WritePosition, NegativeZeroIsWrittenAsFourZeroBytes) {
  TempDir dir;
  openOutput("OUT");
  writePosition(6, {-0.0f, 1});
  closeAllFiles();
  auto coordinates = readBytes("OUT.LSF");
  EXPECT_EQ(std::vector<unsigned char>(coordinates.begin() + 40, coordinates.begin() + 44),
            (std::vector<unsigned char>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace kestrel
