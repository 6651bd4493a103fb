// A data base damaged throughout: the driver names the first damaged entries
// and counts the rest (the table of single damages is damage_table_test.cpp).
#include <gtest/gtest.h>

#include "in_process.h"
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

}  // namespace
}  // namespace kestrel::gis::testing
