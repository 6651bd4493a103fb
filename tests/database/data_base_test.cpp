// Data bases opened through the library alone, with no numbered files of a
// menu run: several open at once, and one in each of two threads, each kept
// apart from the others but for the files on disk they share.
#include "database/data_base_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "database/record_routines.h"
#include "files/block_file.h"
#include "support/data_base_files.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::readBytes;
using test::TempDir;
using test::TestDataBase;
using test::TestEntry;

// `entries` entries of 0 to 3 positions; every number depends on `seed`, so
// that two data bases of different seeds differ in every record.
TestDataBase sampleDataBase(const std::string& title, int entries, float seed) {
  TestDataBase db;
  db.title = title;
  db.corners = {{{seed, 0}, {seed + 100, 0}, {seed + 100, 100}, {seed, 100}}};
  db.header.secondValue = 5;
  for (int k = 1; k <= entries; ++k) {
    TestEntry entry{float(k % 700), {}, float(k), -seed};
    for (int j = 0; j < k % 4; ++j) entry.positions.push_back({seed + float(k), seed * float(j) - 0.5f * float(k)});
    db.entries.push_back(entry);
  }
  return db;
}

// Copies the entries of one data base into another through the record
// routines, packing the positions from record 6 on, one entry a step, so
// that copies between several pairs can be interleaved.
class Copy {
 public:
  Copy(const DataBaseFiles& in, const DataBaseFiles& out)
      : in_(in), out_(out), head_(readHeader(in)), bound_(lastHeldEntry(in, head_.header.entryCount)) {}

  // Entry k of the input, when it has one.
  void step(float k) {
    if (k > bound_) return;
    EntryRecord entry = readEntry(in_, k);
    std::int16_t count = positionCount(entry);
    float first = lastUsed_ + 1.0f;
    for (int j = 0; j < count; ++j) writePosition(out_, first + float(j), readPosition(in_, entry.firstRecord + float(j)));
    lastUsed_ = lastUsed_ + float(count);
    entries_ = entries_ + 1.0f;
    writeEntry(out_, entries_, {first, lastUsed_, entry.code, entry.valueA, entry.valueB});
  }
  void finish() {
    writeHeader(out_, entries_, head_.header.secondValue, lastUsed_, HeaderPart::kWithTitleAndCorners, head_.title,
                head_.corners);
  }
  void all() {
    for (float k = 1; k <= bound_; k += 1) step(k);
    finish();
  }

 private:
  DataBaseFiles in_;
  DataBaseFiles out_;
  DataBaseHead head_;
  float bound_;
  float lastUsed_ = 5;
  float entries_ = 0;
};

// The bytes the copy of `db` holds, built from the test's own description:
// its header record keeps in bytes 13-20 the values of the entry written last.
struct Bytes {
  std::vector<unsigned char> index, coordinates;
};
Bytes copiedBytes(const TestDataBase& db) {
  std::vector<EntryRecord> entries;
  std::vector<Position> positions;
  float last = 5;
  for (const TestEntry& e : db.entries) {
    float first = last + 1;
    last += float(e.positions.size());
    entries.push_back({first, last, e.code, e.valueA, e.valueB});
    positions.insert(positions.end(), e.positions.begin(), e.positions.end());
  }
  const TestEntry& lastEntry = db.entries.back();
  return {test::indexFileBytes({float(entries.size()), db.header.secondValue, last},
                               {lastEntry.valueA, lastEntry.valueB}, entries),
          test::coordinateFileBytes(db.title, db.corners, positions)};
}

void expectCopyOf(const std::string& base, const TestDataBase& db) {
  Bytes expected = copiedBytes(db);
  EXPECT_EQ(readBytes(base + ".NDX"), expected.index) << base;
  EXPECT_EQ(readBytes(base + ".LSF"), expected.coordinates) << base;
}

TEST(DataBase, TwoOpenAtOnceAreReadAndWrittenEachOnItsOwn) {
  TempDir dir;
  // Enough entries that both files of each run over several blocks.
  TestDataBase alpha = sampleDataBase("ALPHA", 12000, 1), beta = sampleDataBase("BETA", 9000, 2);
  test::writeDataBase("ALPHA", alpha);
  test::writeDataBase("BETA", beta);
  DataBase alphaIn("ALPHA", FileAccess::kReadOnly), betaIn("BETA", FileAccess::kReadOnly);
  DataBase alphaOut("ALPHA2"), betaOut("BETA2");
  Copy alphaCopy(alphaIn.files(), alphaOut.files()), betaCopy(betaIn.files(), betaOut.files());
  for (float k = 1; k <= 12000; k += 1) {
    alphaCopy.step(k);
    betaCopy.step(k);
  }
  alphaCopy.finish();
  betaCopy.finish();
  alphaOut.close();
  betaOut.close();
  expectCopyOf("ALPHA2", alpha);
  expectCopyOf("BETA2", beta);
}

TEST(DataBase, TwoOpensOfOneFileThroughOneSharedSetSeeEachOthersWritesAtOnce) {
  TempDir dir;
  SharedBlockFiles shared;
  DataBase writer(shared, "SAME"), reader(shared, "./SAME");
  writePosition(writer.files(), 6, {1.5f, -2});
  writeEntry(writer.files(), 1, {6, 6, 12, 3, 4});
  EXPECT_EQ(readPosition(reader.files(), 6), (Position{1.5f, -2}));
  EXPECT_EQ(readEntry(reader.files(), 1), (EntryRecord{6, 6, 12, 3, 4}));
}

// Each thread copies a data base of its own, with block files of its own;
// neither may see the other's records or buffers.
TEST(DataBase, OneInEachOfTwoThreadsIsWrittenConcurrently) {
  TempDir dir;
  const std::vector<TestDataBase> inputs = {sampleDataBase("FIRST", 60000, 3), sampleDataBase("SECOND", 50000, 4)};
  const std::string names[] = {"FIRST", "SECOND"};
  for (std::size_t i = 0; i < inputs.size(); ++i) test::writeDataBase(names[i], inputs[i]);
  int failures[2] = {-1, -1};
  std::latch start(2);  // both copies under way at once
  auto copy = [&](std::size_t i) {
    start.arrive_and_wait();
    failures[i] = test::raisedError([&] {
      SharedBlockFiles shared;
      DataBase in(shared, names[i], FileAccess::kReadOnly);
      DataBase out(shared, names[i] + "2");
      Copy(in.files(), out.files()).all();
      out.close();
    });
  };
  std::thread first(copy, 0), second(copy, 1);
  first.join();
  second.join();
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_EQ(failures[i], 0) << names[i];
    expectCopyOf(names[i] + "2", inputs[i]);
  }
}

// Opened for reading alone, as the readers that judge a data base open it:
// nothing is created, a node file that does not exist is none, and every
// refusal names its file.
TEST(DataBase, ForReadingAloneCreatesNothingAndNamesEachRefusal) {
  test::TempDir dir;
  test::TestDataBase db;
  db.entries.push_back({10, {{1, 1}, {2, 2}}});
  test::writeDataBase("MAP", db);
  {
    DataBase map(dataBasePathsOf("MAP"), FileAccess::kReadOnly);
    EXPECT_EQ(map.nodeFile(), nullptr);
    EXPECT_EQ(map.indexBytes(), 40u);
    EXPECT_EQ(map.coordinateBytes(), 56u);
    EXPECT_EQ(test::raisedError([&] { writeEntry(map.files(), 2, {}); }), kPermissionDenied);
  }
  EXPECT_FALSE(std::filesystem::exists("MAP.NOD"));
  ASSERT_EQ(::mkfifo("MAP.NOD", 0666), 0);
  std::optional<RunError> fifo =
      test::raisedRunError([] { DataBase map(dataBasePathsOf("MAP"), FileAccess::kReadOnly); });
  ASSERT_TRUE(fifo);
  EXPECT_EQ(fifo->reason(), ErrorReason::kNotAFile);
  EXPECT_EQ(fifo->place().file, "MAP.NOD");
  std::filesystem::remove("MAP.LSF");
  std::optional<RunError> missing =
      test::raisedRunError([] { DataBase map(dataBasePathsOf("MAP"), FileAccess::kReadOnly); });
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->description(), "MAP.LSF: file not found");
  EXPECT_FALSE(std::filesystem::exists("MAP.LSF"));
}

}  // namespace
}  // namespace kestrel
