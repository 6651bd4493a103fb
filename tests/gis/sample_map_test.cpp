// The sample map of the README's tour, imported by the program and listed by
// ogrinfo: the layers, counts and values the tour describes.
#include <gtest/gtest.h>

#include "gis_tools.h"
#include "support/temp_dir.h"

namespace kestrel::gis::testing {
namespace {

TEST(SampleMap, OgrinfoListsTheLayersCountsAndValuesOfTheTour) {
  SKIP_WITHOUT_GDAL_TOOLS();
  kestrel::test::TempDir dir;
  copySample("examples/harbour.txt");
  importWithProgram("harbour.txt", "HARBOUR");
  CommandRun run = runWithPlugin("ogrinfo -al HARBOUR.NDX");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string& out = run.output;
  EXPECT_NE(out.find("using driver `KESTREL' successful"), std::string::npos) << out;
  for (const char* expected : {
           "  CORNER_1=0 0\n  CORNER_2=120 0\n  CORNER_3=120 90\n  CORNER_4=0 90\n  TITLE=GULLPORT\n",
           "Layer name: lines\nGeometry: Line String\nFeature Count: 5\n",
           "Layer name: single_positions\nGeometry: Point\nFeature Count: 2\n",
           "Layer name: position_sets\nGeometry: Multi Point\nFeature Count: 1\n",
           "Layer name: polygons\nGeometry: Polygon\nFeature Count: 1\n",
           "Layer name: texts\nGeometry: Multi Point\nFeature Count: 2\n",
           "Layer name: nodes\nGeometry: Point\nFeature Count: 8\n",
           // The coast, passing through the end of the northern road.
           "OGRFeature(lines):4\n  entry (Integer) = 4\n  code (Real) = 20\n  value_a (Real) = 0\n"
           "  value_b (Real) = 0\n  closed (Integer(Boolean)) = 0\n  LINESTRING (0 50,30 60,60 70,90 75,120 80)\n",
           "OGRFeature(single_positions):6\n  entry (Integer) = 6\n  code (Real) = 150\n",
           "  POINT (110 82)\n",
           "OGRFeature(position_sets):8\n  entry (Integer) = 8\n  code (Real) = 310\n",
           "  MULTIPOINT ((80 85),(90.0 87.5),(100.0 86.25),(110 88))\n",
           // The closed harbour basin keeps its repeated first position.
           "  closed (Integer(Boolean)) = 1\n  POLYGON ((70 40,100 40,100 60,70 60,70 40))\n",
           // The lighthouse label: text number 2 in its first value.
           "OGRFeature(texts):11\n  entry (Integer) = 11\n  code (Real) = 520\n  value_a (Real) = 2\n"
           "  value_b (Real) = 0\n  MULTIPOINT ((80 50),(95 50))\n",
           // The three roads meet at (60, 30); the river starts where the eastern road ends.
           "  end_count (Integer) = 3\n  POINT (60 30)\n",
           "  end_count (Integer) = 2\n  POINT (90 30)\n",
       }) {
    EXPECT_NE(out.find(expected), std::string::npos) << "missing:\n" << expected << "\nin:\n" << out;
  }
  // Only the classes the map holds are listed.
  EXPECT_EQ(out.find("Layer name: unclassed"), std::string::npos) << out;
  EXPECT_EQ(out.find("Layer name: polygon_pieces"), std::string::npos) << out;
  EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
}

}  // namespace
}  // namespace kestrel::gis::testing
