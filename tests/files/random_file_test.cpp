/*
 * Exercises files opened by number in a FileTable, where records are counted from 1 and named by a
 * float. A test sets up files in a temporary directory, opens a number with a record length, then
 * moves one record at a time between the file and the buffer with get and put. Results are read
 * from the buffer, or from the bytes on disk once the number is closed. The remaining cases pin
 * down which record numbers are accepted and which error code a refused call raises.
 */
#include "files/random_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <utility>

#include "errors/run_error.h"
#include "numbered_files/file_table.h"
#include "numbered_files/numbered_opens.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::raisedError;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

TEST(RandomFile, ReadsBeyondTheEndAsZerosAndNeverEmptiesAFile) {
  TempDir dir;
  FileTable files;
  writeBytes("A.LSF", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  openRandomFile(files, 2, "A.LSF", 8);
  RandomFile& file = files.as<RandomFile>(2);
  // Record 2 of length 8 covers offsets 8 to 15, and the file ends after offset 9, so two bytes
  // are real and six are filled in.
  file.get(2);  // partly beyond the end
  EXPECT_EQ(std::vector<std::uint8_t>(file.buffer().begin(), file.buffer().end()),
            (std::vector<std::uint8_t>{9, 10, 0, 0, 0, 0, 0, 0}));
  file.get(1000000);
  for (std::uint8_t b : file.buffer()) EXPECT_EQ(b, 0);
  files.close(2);
  // Reading record 1000000 must not have stretched the file to reach it.
  EXPECT_EQ(readBytes("A.LSF").size(), 10u);
}

TEST(RandomFile, WritesReachTheDiskOnCloseAndKeepLaterRecords) {
  TempDir dir;
  FileTable files;
  // Five records of 20 bytes. Record 2 is offsets 20 to 39, so offsets 19 and 40 show whether put
  // strayed into a neighbour.
  writeBytes("B.NDX", std::vector<unsigned char>(100, 0xAA));
  openRandomFile(files, 3, "B.NDX", 20);
  RandomFile& file = files.as<RandomFile>(3);
  std::fill(file.buffer().begin(), file.buffer().end(), 0x11);
  file.put(2);
  std::fill(file.buffer().begin(), file.buffer().end(), 0x22);
  file.put(200000);  // far past the end, in a block of its own
  files.close(3);
  std::vector<unsigned char> bytes = readBytes("B.NDX");
  // Record 200000 ends at byte 4000000. The assertion stops the test before the indexing below
  // could run past a shorter file.
  ASSERT_EQ(bytes.size(), 200000u * 20);
  EXPECT_EQ(bytes[19], 0xAA);
  EXPECT_EQ(bytes[20], 0x11);
  EXPECT_EQ(bytes[39], 0x11);
  EXPECT_EQ(bytes[40], 0xAA);
  EXPECT_EQ(bytes[99], 0xAA);
  // The gap between the old end and the far record reads as zeros.
  EXPECT_EQ(bytes[100], 0x00);
  EXPECT_EQ(bytes.back(), 0x22);
}

TEST(RandomFile, TwoNumbersOnOneFileSeeEachOthersWritesAtOnce) {
  TempDir dir;
  FileTable files;
  // The folder must exist for the second spelling of the path to resolve. Sharing has to follow
  // the file itself, since the two names differ as text.
  std::filesystem::create_directory("sub");
  openRandomFile(files, 3, "SAME.NDX", 20);
  openRandomFile(files, 5, "sub/../SAME.NDX", 20);
  files.as<RandomFile>(3).buffer()[0] = 42;
  files.as<RandomFile>(3).put(7);
  files.as<RandomFile>(5).get(7);
  EXPECT_EQ(files.as<RandomFile>(5).buffer()[0], 42);
}

TEST(RandomFile, ManyRecordsAcrossBlocksComeBackUnchanged) {
  TempDir dir;
  FileTable files;
  openRandomFile(files, 4, "C.LSF", 8);
  RandomFile& file = files.as<RandomFile>(4);
  for (int r = 1; r <= 40000; ++r) {
    // Neighbouring records differ by 7 in each byte, so a record returned in place of the next one
    // is noticed. Record 40 starts with 280, stored as 24.
    for (int i = 0; i < 8; ++i) file.buffer()[i] = std::uint8_t(r * 7 + i);
    file.put(float(r));
  }
  for (int r = 40000; r >= 1; r -= 37) {
    file.get(float(r));
    ASSERT_EQ(file.buffer()[3], std::uint8_t(r * 7 + 3)) << r;
  }
  files.close(4);
  EXPECT_EQ(readBytes("C.LSF").size(), 40000u * 8);
}

TEST(RandomFile, BadRecordNumbersAreRefused) {
  TempDir dir;
  FileTable files;
  openRandomFile(files, 1, "D.NDX", 20);
  // 0.4 rounds to 0, which is below the first record. NaN compares false with every bound, so it
  // needs its own case.
  for (float bad : {0.0f, 0.4f, -3.0f, 3e9f, std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_EQ(raisedError([&] { files.as<RandomFile>(1).get(bad); }), kBadRecordNumber) << bad;
    EXPECT_EQ(raisedError([&] { files.as<RandomFile>(1).put(bad); }), kBadRecordNumber) << bad;
  }
  EXPECT_EQ(errorMessage(kBadRecordNumber), "Bad record number");
  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  EXPECT_EQ(recordNumberOf(2.5f), 2u);
  EXPECT_EQ(recordNumberOf(3.5f), 4u);
  EXPECT_EQ(recordNumberOf(16777216.0f), 16777216u);  // beyond the whole numbers taken as they are
  EXPECT_EQ(recordNumberOf(1.5e9f), 1500000000u);
}

TEST(RandomFile, WholeRecordNumbersAreThoseFromOneBelowTwoToThe24) {
  // From 16777216 on, a float can no longer hold every whole number (16777217 is lost), so
  // 16777215 is the last value that counts as whole here.
  const std::pair<float, bool> cases[] = {{1, true},      {2, true},           {16777215, true},
                                          {16777216, false}, {0, false},       {0.5f, false},
                                          {2.5f, false},  {-1, false},         {1e30f, false},
                                          {std::numeric_limits<float>::infinity(), false},
                                          {std::numeric_limits<float>::quiet_NaN(), false}};
  for (auto [value, whole] : cases) EXPECT_EQ(isWholeRecordNumber(value), whole) << value;
}

TEST(FileTable, NumbersInUseAndClosedNumbers) {
  TempDir dir;
  FileTable files;
  openRandomFile(files, 1, "E.NDX", 20);
  EXPECT_EQ(raisedError([&] { openRandomFile(files, 1, "F.NDX", 20); }), kFileAlreadyOpen);
  // The refusal comes before the new file is created.
  EXPECT_FALSE(std::filesystem::exists("F.NDX"));
  files.close(1);
  EXPECT_EQ(raisedError([&] { files.as<RandomFile>(1); }), kBadFileNameOrNumber);
  EXPECT_EQ(raisedError([&] { openRandomFile(files, 8, "G.NDX", 20); }), kBadFileNameOrNumber);
  EXPECT_EQ(raisedError([&] { openRandomFile(files, 2, "", 8); }), kBadFileNameOrNumber);
  EXPECT_EQ(raisedError([&] { openRandomFile(files, 2, "missing/H.LSF", 8); }), kPathNotFound);
  // A failed open leaves its number free.
  EXPECT_FALSE(files.isOpen(2));
}

TEST(RandomFile, AReadOnlyFileCanBeReadButNotWritten) {
  TempDir dir;
  FileTable files;
  writeBytes("RO.LSF", {1, 2, 3, 4, 5, 6, 7, 8});
  std::filesystem::permissions("RO.LSF", std::filesystem::perms::owner_read);
  // A superuser passes this check whatever the permissions say, and the put below would then not
  // be refused.
  if (::access("RO.LSF", W_OK) == 0) GTEST_SKIP() << "running as a user who may write any file";
  // Opening succeeds without write permission; the error is raised only by put.
  openRandomFile(files, 2, "RO.LSF", 8);
  files.as<RandomFile>(2).get(1);
  EXPECT_EQ(files.as<RandomFile>(2).buffer()[7], 8);
  EXPECT_EQ(raisedError([&] { files.as<RandomFile>(2).put(1); }), kPermissionDenied);
}

}  // namespace
}  // namespace kestrel
