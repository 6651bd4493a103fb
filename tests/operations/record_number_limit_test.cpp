// Record numbers are singles, exact only up to 2^24: an operation whose
// output would pass it ends with Overflow before the entry that would, as it
// does when the node file would pass 32767 nodes, and what it wrote before
// stays, every record number on disk exact. The input is small: 513 index
// entries that all claim the same 32767 positions, which the output copies
// 513 times, one more than 2^24 records hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "menu/menu_choices.h"
#include "support/data_base_files.h"
#include "support/menu_run.h"
#include "support/raised_error.h"

namespace kestrel {
namespace {

constexpr int kEntries = 513;
constexpr int kCount = 32767;
// 5 + 512 * 32767: the output's last record once 512 entries are written.
constexpr float kLastRecordWritten = 16776709;

void writeRepeatedEntries(float code) {
  std::vector<EntryRecord> entries(kEntries, EntryRecord{6, 5 + float(kCount), code, 0, 0});
  IndexHeader header{float(kEntries), 5, 5 + float(kCount)};
  test::writeBytes("BIG.NDX", test::indexFileBytes(header, {0, 0}, entries));
  std::vector<Position> positions(kCount, Position{50, 50});
  test::writeBytes("BIG.LSF", test::coordinateFileBytes("BIG", {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}}, positions));
}

void writeSquareBorder() {
  test::TestDataBase border;
  border.entries = {{400, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}}};
  test::writeDataBase("BORDER", border);
}

struct LimitCase {
  const char* name;
  float code;             // of the input's entries
  const char* answers;    // after the menu choice
  void (*operation)(FileTable&);
};

class RecordNumberLimit : public ::testing::TestWithParam<LimitCase>, protected test::MenuRun {};

TEST_P(RecordNumberLimit, EndsWithOverflowBeforeTheEntryThatWouldPass2To24) {
  const LimitCase& c = GetParam();
  writeRepeatedEntries(c.code);
  writeSquareBorder();
  console->type(c.answers);
  EXPECT_EQ(test::raisedError([&] { c.operation(files); }), kOverflow);
  files.closeAll();

  // Entries 1 to 512 are there with their records, the 513th is not.
  EXPECT_EQ(std::filesystem::file_size("OUT.NDX"), (kEntries - 1 + 1) * 20u);
  EXPECT_EQ(std::filesystem::file_size("OUT.LSF"), std::uintmax_t(kLastRecordWritten) * 8u);
  std::vector<unsigned char> index = test::readBytes("OUT.NDX");
  std::vector<unsigned char> last(index.end() - 20, index.end());
  EXPECT_EQ(last, test::singleBytes({kLastRecordWritten - kCount + 1, kLastRecordWritten, c.code, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    Writers, RecordNumberLimit,
    ::testing::Values(LimitCase{"Select", 10, "BIG\nOUT\n-1\n", selectByCode},
                      LimitCase{"Fragment", 10, "BIG\nOUT\n", fragmentLineWork},
                      LimitCase{"Trim", 550, "BIG\nOUT\nBORDER\n", trimOnBorder}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrel
