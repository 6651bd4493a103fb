// The survey read in parts side by side gives what it gives in one piece,
// and the record numbers and counts it takes without ending the run are
// the ones the record routines take.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "database/data_base_files.h"
#include "database/record_routines.h"
#include "errors/run_error.h"
#include "support/damage_table.h"
#include "support/data_base_files.h"
#include "support/temp_dir.h"
#include "cli_fixtures.h"
#include "picture/map_scene.h"
#include "survey/survey.h"

namespace kestrel::cli {

using namespace kestrel::survey;
using namespace kestrel::picture;
namespace {

// Entries of every kind, some sound, some with records out of order,
// overlapping, past the end or of odd bytes, over a file of positions.
// With `sound`, only the first kind: entries one after the other.
void writeJumbled(const std::string& base, unsigned seed, int entries, bool sound = false) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> percent(0, 99), length(1, 40), code(0, 720), grid(0, 60);
  kestrel::test::TestDataBase db;
  float next = 6;
  for (int k = 0; k < entries; ++k) {
    kestrel::test::TestEntry entry;
    entry.code = float(code(random));
    int count = length(random);
    for (int j = 0; j < count; ++j) entry.positions.push_back({float(grid(random)), float(grid(random)) * 0.5f});
    entry.explicitRecords = true;
    int roll = sound ? 0 : percent(random);
    entry.firstRecord = roll < 80 ? next : roll < 90 ? next - float(length(random)) : roll < 95 ? -next : next * 3;
    entry.lastRecord = entry.firstRecord + float(count - 1) + (!sound && roll % 7 == 0 ? -50.0f : 0.0f);
    if (roll < 80) next += float(count);
    db.entries.push_back(entry);
  }
  kestrel::test::writeDataBase(base, db);
  test::patchSingle(base + ".NDX", 8, next - 1);
  std::vector<unsigned char> lsf = kestrel::test::readBytes(base + ".LSF");
  for (std::size_t at = 43; at < lsf.size() && !sound; at += 997) lsf[at] = at % 2 ? 255 : 1;  // odd exponent bytes
  kestrel::test::writeBytes(base + ".LSF", lsf);
  // The builder cannot read line-work of negative records: any node file will do.
  kestrel::test::writeBytes(base + ".NOD", kestrel::test::nodeFileBytes(0, {}));
}

TEST(Survey, PartsSideBySideGiveWhatOnePieceGives) {
  kestrel::test::TempDir dir;
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    bool sound = seed == 4;
    writeJumbled("J", seed, 3000, sound);
    DataBase dataBase(dataBasePathsOf("J"), FileAccess::kReadOnly);
    NoProgress none;
    Survey plain = surveyDataBase(dataBase, none, 1);
    if (sound) {
      // Records in order, of entries that hold them: the parts settle every claim alone.
      for (const Finding& finding : plain.findings) EXPECT_NE(finding.kind, FindingKind::kEntryRecords);
    } else {
      ASSERT_GT(plain.findings.size(), 100u);
    }
    for (unsigned threads : {2u, 3u, 4u, 7u}) {
      Survey parts = surveyDataBase(dataBase, none, threads);
      EXPECT_TRUE(parts.findings == plain.findings) << "seed " << seed << ", " << threads << " threads";
      for (std::size_t i = 0; i < plain.classes.size(); ++i) {
        EXPECT_EQ(parts.classes[i].entries, plain.classes[i].entries);
        EXPECT_EQ(parts.classes[i].positions, plain.classes[i].positions);
      }
      ASSERT_EQ(parts.commonCodes.size(), plain.commonCodes.size());
      for (std::size_t i = 0; i < plain.commonCodes.size(); ++i) {
        EXPECT_EQ(parts.commonCodes[i].code, plain.commonCodes[i].code);
        EXPECT_EQ(parts.commonCodes[i].entries, plain.commonCodes[i].entries);
      }
      EXPECT_EQ(parts.extent.minX, plain.extent.minX);
      EXPECT_EQ(parts.extent.maxY, plain.extent.maxY);
      EXPECT_EQ(parts.nodes.asBuilt, plain.nodes.asBuilt);
    }
  }
}

// Parts side by side find the overlaps that reach back across them as one
// piece does, and check, info and draw leave out the same entries.
TEST(Survey, OverlapsAcrossPartsAreThoseOfOnePiece) {
  kestrel::test::TempDir dir;
  const int entries = 140000;
  kestrel::test::writeChainedEntries("CHAIN", entries);
  kestrel::test::writeBytes("CHAIN.NOD", kestrel::test::nodeFileBytes(0, {}));
  DataBase chain(dataBasePathsOf("CHAIN"), FileAccess::kReadOnly);
  NoProgress none;
  Survey plain = surveyDataBase(chain, none, 1);
  Survey parts = surveyDataBase(chain, none, 4);
  EXPECT_EQ(plain.damagedEntries, std::uint64_t(entries - 1));
  EXPECT_TRUE(parts.findings == plain.findings);
  EXPECT_EQ(parts.damagedEntries, plain.damagedEntries);
  EXPECT_EQ(parts.classes[std::size_t(CodeClass::kSinglePosition)].positions, 2u);
  EXPECT_EQ(parts.extent.maxX, 2.0f);
  MarkSet drawn = readMarks(chain, {}, nullptr, none);
  EXPECT_EQ(drawn.marks.size(), 1u);
  EXPECT_EQ(drawn.damagedEntries, std::uint64_t(entries - 1));
  test::ProgramRun check = test::runInProcess({"check", "CHAIN"});
  EXPECT_TRUE(test::contains(check.out, "fault: entry 140000: records 140005 to 140006 overlap those of entry 139999\n"));
}

TEST(Survey, RecordNumbersAndCountsAreTheOnesTheRecordRoutinesTake) {
  const float numbers[] = {-1, 0, 0.49f, 0.5f, 0.51f, 1, 1.5f, 2.5f, 6, 16777215, 16777216, 2147483520.0f,
                           2147483648.0f, 3e9f, 1e30f};
  for (float number : numbers) {
    std::optional<std::uint32_t> taken = recordNumberIfValid(number);
    try {
      std::uint32_t routine = recordNumberOf(number);
      EXPECT_EQ(taken, std::optional(routine)) << number;
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), kBadRecordNumber);
      EXPECT_FALSE(taken.has_value()) << number;
    }
  }
  const std::pair<float, float> spans[] = {{6, 6},     {6, 5},         {6, 4},     {6, 32772},    {6, 32773},
                                           {6, 32772.5f}, {6, 32771.5f}, {40000, 7233}, {40000, 7232}, {1, 1e30f},
                                           {6.25f, 9.75f}, {-5, 3}};
  for (auto [first, last] : spans) {
    EntryRecord entry{first, last, 10, 0, 0};
    std::optional<std::int16_t> taken = positionCountIfHeld(entry);
    try {
      std::int16_t routine = positionCount(entry);
      EXPECT_EQ(taken, std::optional(routine)) << first << " to " << last;
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), kOverflow);
      EXPECT_FALSE(taken.has_value()) << first << " to " << last;
    }
  }
}

TEST(Survey, AProgressLineGoesToATerminalAloneAndIsTakenAwayAfter) {
  kestrel::test::TempDir dir;
  writeJumbled("J", 5, 20000);
  test::ProgramRun plain = test::runInProcess({"check", "J"});
  EXPECT_EQ(plain.err, "");
  test::ProgramRun shown = test::runInProcess({"check", "J"}, true);
  EXPECT_EQ(shown.out, plain.out);
  EXPECT_TRUE(test::contains(shown.err, "\rcheck J [")) << shown.err;
  EXPECT_TRUE(test::contains(shown.err, " entries")) << shown.err;
  EXPECT_TRUE(shown.err.ends_with("\r")) << shown.err;
  EXPECT_EQ(shown.err.find('\n'), std::string::npos);
  test::ProgramRun drawn = test::runInProcess({"draw", "J", "j.png"}, true);
  EXPECT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_TRUE(test::contains(drawn.err, "\rdraw J [")) << drawn.err;
  EXPECT_TRUE(test::contains(drawn.err, " entries read")) << drawn.err;
  // Without a terminal, only what draw left out.
  std::string left = test::runInProcess({"draw", "J", "j.png"}).err;
  EXPECT_TRUE(left.starts_with("kestrel draw: ") && left.ends_with(" damaged entries left out (see kestrel check)\n"))
      << left;
  EXPECT_EQ(left.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace kestrel::cli
