// A data base damaged throughout: the driver names the first damaged entries
// and counts the rest (the table of single damages is damage_table_test.cpp).
#include <gtest/gtest.h>

#include "in_process.h"
#include "support/damage_table.h"
#include "support/data_base_files.h"
#include "support/temp_dir.h"

namespace kestrel::gis::testing {
namespace {

using kestrel::test::TestDataBase;
using kestrel::test::TestEntry;

// A file damaged throughout names its first damaged entries and counts the rest.
TEST(DamagedFilesThroughout, NameTheFirstTenEntriesAndCountTheRest) {
  kestrel::test::TempDir dir;
  TestDataBase db;
  for (int k = 0; k < 50; ++k) {
    TestEntry entry{10, {}};
    entry.explicitRecords = true;
    db.entries.push_back(entry);  // firstRecord 0
  }
  kestrel::test::writeDataBase("MAP", db);
  CollectedMessages messages;
  EXPECT_EQ(featureIds("MAP.NDX"), "");
  EXPECT_NE(messages.text().find("entry 10: first record 0 is 0 or less"), std::string::npos) << messages.text();
  EXPECT_EQ(messages.text().find("entry 11:"), std::string::npos) << messages.text();
  EXPECT_NE(messages.text().find("MAP.NDX: 40 more damaged entries passed over"), std::string::npos)
      << messages.text();
}

// The pass over the entries in parts on several threads finds the overlaps
// that reach back across the parts as one pass would.
TEST(DamagedFilesThroughout, OverlapsAcrossPartsArePassedOverAsInOnePass) {
  kestrel::test::TempDir dir;
  kestrel::test::writeChainedEntries("CHAIN", 140000);
  CollectedMessages messages;
  GDALDatasetUniquePtr dataset = openWithDriver("CHAIN.NDX");
  ASSERT_TRUE(dataset);
  OGRLayer* layer = dataset->GetLayerByName("single_positions");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->GetFeatureCount(), 1);
  OGREnvelope extent;
  ASSERT_EQ(layer->GetExtent(&extent), OGRERR_NONE);
  EXPECT_EQ(extent.MaxX, 2.0);
  EXPECT_NE(messages.text().find("CHAIN.NDX: entry 2: records 7 to 8 overlap those of entry 1: the entry is passed over"),
            std::string::npos)
      << messages.text();
  EXPECT_NE(messages.text().find("CHAIN.NDX: 139989 more damaged entries passed over"), std::string::npos)
      << messages.text();
}

}  // namespace
}  // namespace kestrel::gis::testing
