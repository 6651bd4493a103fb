// What the driver's writer holds until the data base is closed: the entries
// it takes and those it refuses before anything is written.
#include "gis/pending_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrel::gis {
namespace {

FeatureEntries lineOf(std::size_t positions) {
  FeatureEntries feature;
  feature.code = 10;
  feature.parts.emplace_back(positions, Position{1, 2});
  return feature;
}

// Record numbers are singles, exact up to 2^24, and a position's record is
// reckoned as firstRecord + j - 1 in singles: the coordinate file ends at
// record 2^24 - 1 at the latest, 16777210 positions after the title and
// corners. A feature that would take it further is refused, with why.
TEST(PendingEntries, AFeatureWhoseRecordsWouldReach2To24IsRefused) {
  PendingEntries pending;
  std::string why;
  for (int k = 0; k < 512; ++k) ASSERT_TRUE(pending.add(lineOf(32767), why)) << k;  // up to record 16776709
  EXPECT_FALSE(pending.add(lineOf(507), why));  // would end at record 2^24
  EXPECT_EQ(why, "the data base is full: it numbers at most 16777210 positions");
  EXPECT_TRUE(pending.add(lineOf(506), why));   // ends at record 2^24 - 1
  EXPECT_TRUE(pending.add(lineOf(0), why));     // its firstRecord is 2^24
  EXPECT_FALSE(pending.add(lineOf(1), why));
}

}  // namespace
}  // namespace kestrel::gis
