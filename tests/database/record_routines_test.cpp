/*
 * Tests the routines that read and write single records of a data base, with the arithmetic on
 * record numbers and the test for line-work codes beside them. Index records are 20 bytes, the
 * header first and entry n in record n + 1; coordinate records are 8 bytes, the title first, four
 * corners next and positions from record 6 on. Each file has one record buffer, so bytes that a
 * write leaves unset keep what the record before put there, and the order of calls shows in the
 * file. Tests that look at written bytes close the data base first.
 */
#include "database/record_routines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "database/code_class.h"

#include "database/data_base_files.h"
#include "errors/run_error.h"
#include "support/data_base_files.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::joinBytes;
using test::raisedError;
using test::readBytes;
using test::singleBytes;
using test::TempDir;
using test::writeBytes;

TEST(ReadHeader, GivesAbsoluteValuesButTheEntryCountAsStored) {
  TempDir dir;
  // Only 12 of the header's 20 bytes are stored. All three values are negative, so the entry
  // count, which keeps its sign, stands out from the two that lose theirs.
  writeBytes("IN.NDX", singleBytes({-3, -7, -40}));
  writeBytes("IN.LSF", joinBytes({{'T', 'I', 'T', 'L', 'E', ' ', 0, 'X'}, singleBytes({1.5f, -2})}));
  DataBase in("IN");
  DataBaseHead head = readHeader(in.files());
  EXPECT_EQ(head.header.entryCount, -3);
  EXPECT_EQ(head.header.secondValue, 7);
  EXPECT_EQ(head.header.lastUsedRecord, 40);
  // The length is given because the title holds a zero byte, at which a plain C string would end.
  EXPECT_EQ(head.title, std::string("TITLE \0X", 8));
  EXPECT_EQ(head.corners[0], (Position{1.5f, -2}));
  // Corners beyond a short coordinate file read as (0, 0).
  EXPECT_EQ(head.corners[3], (Position{0, 0}));
}

TEST(ReadHeader, AMissingTitleReadsAsEightZeroBytes) {
  TempDir dir;
  // No file of this name exists, so the whole head is read as zeros rather than raising an error.
  DataBase in("EMPTY");
  DataBaseHead head = readHeader(in.files());
  EXPECT_EQ(head.title, std::string(8, '\0'));
  EXPECT_EQ(head.header.entryCount, 0);
}

TEST(ReadEntry, FieldsAsStoredAndTheirPositionCount) {
  TempDir dir;
  // The 20 zero bytes fill the header's record, which puts entry 1 in record 2.
  writeBytes("IN.NDX", joinBytes({std::vector<unsigned char>(20, 0), singleBytes({10, 9, 101, 2.5f, -1})}));
  DataBase in("IN");
  EntryRecord record = readEntry(in.files(), 1);
  EXPECT_EQ(record, (EntryRecord{10, 9, 101, 2.5f, -1}));
  // The count is last - first + 1, here 9 - 10 + 1 = 0: an entry without positions has a last
  // record one before its first.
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
  // 6 - 32774 + 1 = -32767 still fits 16 bits, so a negative count is returned and not refused; a
  // caller has to expect one.
  EXPECT_EQ(positionCount({32774, 6, 0, 0, 0}), -32767);
  // One case on each side of the range: 32768 is one too many, and 6 - 40000 + 1 = -39993 lies
  // below -32768.
  for (EntryRecord beyond : {EntryRecord{1, 32768, 0, 0, 0}, EntryRecord{40000, 6, 0, 0, 0}}) {
    EXPECT_EQ(raisedError([&] { positionCount(beyond); }), kOverflow)
        << beyond.firstRecord << ".." << beyond.lastRecord;
  }
}

// The last index record of an appended entry is entryCount + 2; its
// positions go to firstRecord + j - 1, reckoned in singles from firstRecord
// = lastUsedRecord + 1, so firstRecord + count must be exact too.
TEST(AppendedEntryFits, EveryRecordNumberItWritesIsAWholeSingle) {
  struct Case {
    float entryCount, lastUsedRecord;
    double count;
    bool fits;
  };
  const Case cases[] = {
      {0, 5, 32767, true},
      {16777214, 5, 1, true},              // index record 2^24
      {16777215, 5, 1, false},             // index record 2^24 + 1
      {0, 16777215 - 32767, 32767, true},  // last record 2^24 - 1, firstRecord + count 2^24
      {0, 16777216 - 32767, 32767, false}, // firstRecord + count 2^24 + 1 rounds to 2^24
      {0, 16777215, 0, true},              // no positions: firstRecord 2^24
      {0, 16777216, 0, false},             // firstRecord 2^24 + 1
      {0, 16777215, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entryCount << " " << c.lastUsedRecord << " " << c.count);
    EXPECT_EQ(appendedEntryFits(c.entryCount, c.lastUsedRecord, c.count), c.fits);
    // The checking form must raise Overflow in exactly the cases the predicate refuses; 0 means
    // that nothing was raised.
    EXPECT_EQ(raisedError([&] { checkAppendedEntryFits(c.entryCount, c.lastUsedRecord, c.count); }),
              c.fits ? 0 : kOverflow);
  }
}

TEST(IsLineWork, TakesTheLineAndPolygonClassesAtEveryBound) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (float bound : {0.0f, 1.0f, 99.0f, 100.0f, 399.0f, 400.0f, 499.0f, 500.0f, 599.0f, 600.0f, 699.0f, 700.0f}) {
    // Takes the neighbouring singles of each bound as well as the bound itself, so a comparison
    // that is off by equality or that rounds the code first is caught, and the negated bound,
    // which includes -0.
    for (float code : {std::nextafter(bound, -inf), bound, std::nextafter(bound, inf), -bound}) {
      CodeClass c = codeClass(code);
      // The expected answer comes from codeClass, so the two functions have to change together.
      EXPECT_EQ(isLineWork(code), c == CodeClass::kLine || c == CodeClass::kPolygon) << code;
    }
  }
  for (float code : {nan, inf, -inf, 450.5f, 650.25f, 50.5f, 150.0f}) {
    CodeClass c = codeClass(code);
    EXPECT_EQ(isLineWork(code), c == CodeClass::kLine || c == CodeClass::kPolygon) << code;
  }
}

TEST(WriteHeader, KeepsBytes13To20AndTheTailOfAShortTitleFromTheBuffers) {
  TempDir dir;
  DataBase out("OUT");
  CornerPositions corners{{{1, 2}, {3, 4}, {5, 6}, {7, 8}}};
  constexpr HeaderPart whole = HeaderPart::kWithTitleAndCorners;
  writeHeader(out.files(), 0, 5, 5, whole, "LONGTITLE!", corners);  // first 8 characters only
  // Leaves 2.5 and 7 in bytes 13 to 20 of the index buffer. The second header sets only the first
  // 12 bytes, so these two values end up in the header's record.
  writeEntry(out.files(), 1, {6, 6, 12, 2.5f, 7});
  // Must come between the two headers: it replaces the last corner in the coordinate buffer, and
  // the short title then takes its bytes 3 to 8 from this position.
  writePosition(out.files(), 6, {9, 10});
  writeHeader(out.files(), 1, 5, 6, whole, "AB", corners);  // bytes 13-20 and title bytes 3-8 keep the buffers
  out.close();
  auto index = readBytes("OUT.NDX");
  auto expectedHeader = singleBytes({1, 5, 6, 2.5f, 7});
  EXPECT_EQ(std::vector<unsigned char>(index.begin(), index.begin() + 20), expectedHeader);
  auto coordinates = readBytes("OUT.LSF");
  // Title, four corners and the position in record 6 make six records of 8 bytes.
  ASSERT_EQ(coordinates.size(), 48u);
  // The coordinate buffer last held position (9, 10), so "AB" leaves its bytes 3-8 in the title.
  auto lastPosition = singleBytes({9, 10});
  std::vector<unsigned char> title(coordinates.begin(), coordinates.begin() + 8);
  EXPECT_EQ(title[0], 'A');
  EXPECT_EQ(title[1], 'B');
  EXPECT_EQ(std::vector<unsigned char>(title.begin() + 2, title.end()),
            std::vector<unsigned char>(lastPosition.begin() + 2, lastPosition.end()));
  EXPECT_EQ(std::vector<unsigned char>(coordinates.begin() + 40, coordinates.end()), singleBytes({9, 10}));
}

TEST(WriteHeader, HeaderOnlyLeavesTheTitleAndCornersUntouched) {
  TempDir dir;
  std::vector<unsigned char> old(40, 0x5A);
  writeBytes("OUT.LSF", old);
  DataBase out("OUT");
  // The title and empty corners are passed all the same; with this part chosen they must not reach
  // the coordinate file.
  writeHeader(out.files(), 3, 1, 20, HeaderPart::kIndexRecordOnly, "NEWTITLE", {});
  out.close();
  EXPECT_EQ(readBytes("OUT.LSF"), old);
  auto index = readBytes("OUT.NDX");
  // Compares just the 12 bytes that writeHeader sets, since the rest of the record comes from the
  // buffer.
  EXPECT_EQ(std::vector<unsigned char>(index.begin(), index.begin() + 12), singleBytes({3, 1, 20}));
}

TEST(RecordRoutines, AnOutputWrittenOverALongerDataBaseShowsOnlyItsOwnContent) {
  TempDir dir;
  test::TestDataBase old;
  // Five entries and the header fill 120 bytes of index. The new output rewrites the first 40, so
  // four old entries stay in the file, and only the new count of 1 keeps a reader from them.
  for (int k = 0; k < 5; ++k) old.entries.push_back({float(k + 1), {{1, 1}, {2, 2}, {3, 3}}});
  test::writeDataBase("OUT", old);
  auto oldIndex = readBytes("OUT.NDX");
  DataBase out("OUT");
  writePosition(out.files(), 6, {42, 43});
  writeEntry(out.files(), 1, {6, 6, 77, 0, 0});
  writeHeader(out.files(), 1, 5, 6, HeaderPart::kWithTitleAndCorners, "NEWMAP  ", {});
  out.close();
  auto index = readBytes("OUT.NDX");
  ASSERT_EQ(index.size(), oldIndex.size());
  EXPECT_TRUE(std::equal(index.begin() + 40, index.end(), oldIndex.begin() + 40));  // old records kept
  test::StoredDataBase db = test::readDataBase("OUT");
  ASSERT_EQ(db.entries.size(), 1u);
  EXPECT_EQ(db.entries[0].record.code, 77);
  EXPECT_EQ(db.entries[0].positions, (std::vector<Position>{{42, 43}}));
}

TEST(WritePosition, NegativeZeroIsWrittenAsFourZeroBytes) {
  TempDir dir;
  DataBase out("OUT");
  writePosition(out.files(), 6, {-0.0f, 1});
  out.close();
  auto coordinates = readBytes("OUT.LSF");
  // Byte 40 begins record 6, whose first four bytes are x. A sign that was kept would leave a bit
  // set among them.
  EXPECT_EQ(std::vector<unsigned char>(coordinates.begin() + 40, coordinates.begin() + 44),
            (std::vector<unsigned char>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace kestrel
