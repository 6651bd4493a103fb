// The table of damaged data bases (support/damage_table.h) through the GIS
// driver: the features each layer gives and the warnings, in this process
// and through ogrinfo; no error, whatever the files hold.
#include <gtest/gtest.h>

#include <string>

#include "gis_tools.h"
#include "in_process.h"
#include "support/damage_table_fixture.h"
#include "support/temp_dir.h"

namespace kestrel::gis::testing {
namespace {

using kestrel::test::DamageCase;
using kestrel::test::DamageTable;

TEST_P(DamageTable, TheDriverReadsWhatTheEntriesHoldAndWarnsOfTheRest) {
  CollectedMessages messages;
  EXPECT_EQ(featureIds("D.NDX"), GetParam().driver);
  std::string warning = GetParam().driverWarning;
  if (warning.empty()) {
    EXPECT_EQ(messages.text(), "");
  } else {
    EXPECT_NE(messages.text().find(": " + warning), std::string::npos) << messages.text();
    EXPECT_TRUE(messages.text().starts_with("Warning: KESTREL: ")) << messages.text();
  }
  EXPECT_EQ(messages.text().find("Error"), std::string::npos) << messages.text();
}

TEST_P(DamageTable, OgrinfoReadsThemThrough) {
  SKIP_WITHOUT_GDAL_TOOLS();
  CommandRun run = runWithPlugin("ogrinfo -ro -al D.NDX");
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string& warning = GetParam().driverWarning;
  if (warning.empty()) {
    EXPECT_EQ(run.output.find("Warning"), std::string::npos) << run.output;
  } else {
    EXPECT_NE(run.output.find(": " + warning), std::string::npos) << run.output;
  }
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
}

KESTREL_DAMAGE_TABLE_CASES();

}  // namespace
}  // namespace kestrel::gis::testing
