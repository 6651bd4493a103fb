#include "database/entry_copier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "database/record_routines.h"
#include "files/random_file.h"
#include "numbered_files/file_table.h"
#include "numbered_files/numbered_opens.h"
#include "support/data_base_files.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::mbfBytes;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

constexpr std::int64_t kFarRecord = 16777213;  // four positions from here up to 2^24, in a file with a hole

void append(std::vector<unsigned char>& bytes, float value) {
  auto single = mbfBytes(value);
  bytes.insert(bytes.end(), single.begin(), single.end());
}

// An input data base whose entries reach every path of the copier: records
// across the 64 KiB blocks of both files, positions past the end, record
// numbers that are not whole, beyond 2^24 or where sums round at 2^24, and
// singles with exponent bytes 0, 1 and 2. The positions near 2^24 lie in a
// file with a hole, unless left out.
int writeInput(bool farPositions = true) {
  std::mt19937 random(11);
  std::vector<unsigned char> coordinates(8 * 20000);
  for (auto& byte : coordinates) byte = static_cast<unsigned char>(random());
  for (std::size_t i = 3; i < coordinates.size(); i += 4) {
    if (random() % 8 == 0) coordinates[i] = static_cast<unsigned char>(random() % 3);
  }
  writeBytes("IN.LSF", coordinates);
  if (farPositions) {
    std::fstream far("IN.LSF", std::ios::in | std::ios::out | std::ios::binary);
    far.seekp((kFarRecord - 1) * 8);
    for (int i = 0; i < 32; ++i) far.put(static_cast<char>(0x40 + i));
  }
  const float special[][2] = {{6.5f, 3},     {7.25f, 2},        {19995, 12},       {30000, 4},
                              {8190, 6},     {16380, 9},        {16777215, 2},     {16777214, 3},
                              {16777216, 2}, {16777218, 2},     {100, -3},         {200, 0},
                              {2.5f, 1},     {1, 5},            {19999.5f, 3}};
  std::vector<unsigned char> index;
  const int entries = 4000;
  append(index, entries);
  append(index, 5);
  append(index, 20000);
  index.insert(index.end(), 8, 0x77);
  for (int k = 1; k <= entries; ++k) {
    float first = float(6 + (k * 37) % 19990);
    float count = float(1 + k % 9);
    if (k == 1) {  // one position behind those written: on one file, each read sees the write before
      first = 5;
      count = 8;
    }
    if (k % 97 == 0) {
      first = special[(k / 97) % std::size(special)][0];
      count = special[(k / 97) % std::size(special)][1];
    }
    append(index, first);
    append(index, first + (count - 1));
    append(index, float(k % 700));
    for (int v = 0; v < 2; ++v) {
      for (int b = 0; b < 4; ++b) index.push_back(static_cast<unsigned char>(random()));
    }
  }
  writeBytes("IN.NDX", index);
  return entries;
}

struct Result {
  std::vector<unsigned char> index, coordinates;
  std::vector<std::vector<std::uint8_t>> buffers;
};

// Copies every entry with its positions as the select operation does, through
// the copier or through the record routines themselves, on the numbered files
// of a menu run, where two names of one file on disk share its blocks.
Result copyAll(int entries, bool withCopier, const std::string& output, const std::string& outCoordinates) {
  FileTable files;
  DataBaseFiles in{openRandomFile(files, 1, "IN.NDX", 20), openRandomFile(files, 2, "IN.LSF", 8)};
  DataBaseFiles out{openRandomFile(files, 3, output + ".NDX", 20), openRandomFile(files, 4, outCoordinates, 8)};
  std::optional<EntryCopier> copier;
  if (withCopier) copier.emplace(in, out);
  float lastUsed = 5, count = 0;
  for (int k = 1; k <= entries; ++k) {
    EntryRecord e = copier ? copier->readEntry(float(k)) : readEntry(in, float(k));
    std::int16_t n = std::max<std::int16_t>(0, positionCount(e));
    float first = lastUsed + 1.0f;
    if (copier) {
      copier->copyPositions(e.firstRecord, first, n);
    } else {
      for (int j = 1; j <= n; ++j) {
        writePosition(out, first + float(j) - 1.0f, readPosition(in, e.firstRecord + float(j) - 1.0f));
      }
    }
    lastUsed = float(n) + lastUsed;
    count = count + 1.0f;
    if (copier) {
      copier->writeEntryOfLastRead(count, first, lastUsed);
    } else {
      writeEntry(out, count, {first, lastUsed, e.code, e.valueA, e.valueB});
    }
  }
  Result result;
  for (int f = 1; f <= 4; ++f) {
    auto buffer = files.as<RandomFile>(f).buffer();
    result.buffers.emplace_back(buffer.begin(), buffer.end());
  }
  files.closeAll();
  result.index = readBytes(output + ".NDX");
  result.coordinates = readBytes(outCoordinates);
  return result;
}

TEST(EntryCopier, WritesWhatTheRecordRoutinesWriteAndLeavesTheirBuffers) {
  TempDir dir;
  int entries = writeInput();
  // One output new, one written over a longer data base.
  for (bool over : {false, true}) {
    for (const char* base : {"ROUTINES", "COPIER"}) {
      std::filesystem::remove(std::string(base) + ".NDX");
      std::filesystem::remove(std::string(base) + ".LSF");
      if (over) {
        writeBytes(std::string(base) + ".NDX", std::vector<unsigned char>(200000, 0x5A));
        writeBytes(std::string(base) + ".LSF", std::vector<unsigned char>(500000, 0xA5));
      }
    }
    Result routines = copyAll(entries, false, "ROUTINES", "ROUTINES.LSF");
    Result copier = copyAll(entries, true, "COPIER", "COPIER.LSF");
    EXPECT_EQ(copier.index, routines.index) << over;
    EXPECT_EQ(copier.coordinates, routines.coordinates) << over;
    EXPECT_EQ(copier.buffers, routines.buffers) << over;
    EXPECT_GT(routines.coordinates.size(), 2u * 65536);  // three blocks of output positions
  }
}

TEST(EntryCopier, OutputPositionsOnTheInputFileItselfAreReadBackAsWritten) {
  TempDir dir;
  int entries = writeInput(false);
  std::filesystem::copy_file("IN.LSF", "SAVED.LSF");
  Result routines = copyAll(entries, false, "ROUTINES", "IN.LSF");
  std::filesystem::remove("IN.LSF");
  std::filesystem::copy_file("SAVED.LSF", "IN.LSF");
  std::filesystem::create_symlink("IN.LSF", "LINK.LSF");
  Result copier = copyAll(entries, true, "COPIER", "LINK.LSF");
  EXPECT_EQ(copier.index, routines.index);
  EXPECT_EQ(copier.coordinates, routines.coordinates);
  EXPECT_EQ(copier.buffers, routines.buffers);
}

}  // namespace
}  // namespace kestrel
