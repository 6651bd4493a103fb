#include "text/text_entry_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/run_error.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using Records = std::vector<std::pair<std::int16_t, std::vector<std::string>>>;

Records recordsOf(const TextEntryTexts& texts) { return {texts.begin(), texts.end()}; }

TEST(TextEntryFile, RecordsAreReadByTheirNumbers) {
  const std::pair<std::string, Records> cases[] = {
      {"   1,\"HELLO\"\r\n     \"EOT\"\r\n   2,\"FIRST\"\r\n     \"SECOND\"\r\n     \"EOT\"\r\n",
       {{1, {"HELLO"}}, {2, {"FIRST", "SECOND"}}}},
      // Texts as typed: quotes, commas and blanks kept.
      {"   3,\"say \"hi\", then go \"\r\n     \" \"\r\n     \"EOT\"\r\n", {{3, {"say \"hi\", then go ", " "}}}},
      // A record that is only a terminator uses a number without showing it.
      {"     \"EOT\"\r\n   2,\"B\"\r\n     \"EOT\"\r\n", {{2, {"B"}}}},
      // From 10000 on the number is written after a "%".
      {"%10000,\"BIG\"\r\n     \"EOT\"\r\n", {{10000, {"BIG"}}}},
      // A text line that reads EOT: a continuation line after it shows it
      // was no terminator; as the first line it has its number before it.
      {"   1,\"A\"\r\n     \"EOT\"\r\n     \"B\"\r\n     \"EOT\"\r\n   2,\"EOT\"\r\n     \"EOT\"\r\n",
       {{1, {"A", "EOT", "B"}}, {2, {"EOT"}}}},
      // Lone LF and CR end lines too; empty lines are passed over; the file
      // ends at a Ctrl-Z; a record cut short keeps what it has.
      {"   1,\"A\"\n\n     \"EOT\"\r   2,\"B\"\x1A   3,\"C\"\r\n", {{1, {"A"}}, {2, {"B"}}}},
      {"   4,\"CUT\"\r\n     \"SHORT\"", {{4, {"CUT", "SHORT"}}}},
      // Two records of one number: the first counts.
      {"   1,\"FIRST\"\r\n     \"EOT\"\r\n   1,\"SECOND\"\r\n     \"MORE\"\r\n     \"EOT\"\r\n", {{1, {"FIRST"}}}},
      {"", {}},
  };
  for (const auto& [bytes, records] : cases) EXPECT_EQ(recordsOf(parseTextEntryFile(bytes, "T.TXT")), records) << bytes;
}

TEST(TextEntryFile, ALineOfNoRecordsFormIsRefusedWithItsNumber) {
  const std::pair<std::string, std::string> cases[] = {
      {"HELLO\r\n", "T.TXT: line 1: damaged file: not a line of a text file for the 500 codes"},
      {"   1,\"A\"\r\n\r\n   2,\"B\r\n", "T.TXT: line 3: damaged file: not a line of a text file for the 500 codes"},
      {"   1,A\r\n", "T.TXT: line 1: damaged file: not a line of a text file for the 500 codes"},
      {"40000,\"A\"\r\n", "T.TXT: line 1: damaged file: not a line of a text file for the 500 codes"},
      {"  -1,\"A\"\r\n", "T.TXT: line 1: damaged file: not a line of a text file for the 500 codes"},
      {"   \r\n", "T.TXT: line 1: damaged file: not a line of a text file for the 500 codes"},
      {"     \"A\"\r\n", "T.TXT: line 1: damaged file: a continuation line of no record"},
      {"   1,\"A\"\r\n     \"EOT\"\r\n     \"EOT\"\r\n     \"B\"\r\n", "T.TXT: line 4: damaged file: a continuation line of no record"},
  };
  for (const auto& [bytes, message] : cases) {
    std::optional<RunError> refused = test::raisedRunError([&] { parseTextEntryFile(bytes, "T.TXT"); });
    ASSERT_TRUE(refused) << bytes;
    EXPECT_EQ(refused->description(), message) << bytes;
    EXPECT_EQ(refused->reason(), ErrorReason::kDamagedFile) << bytes;
  }
}

TEST(TextEntryFile, AFileThatCannotBeOpenedIsRefusedWithItsName) {
  test::TempDir dir;
  EXPECT_EQ(test::raisedError([] { readTextEntryFile("NOWHERE.TXT"); }), kFileNotFound);
  test::writeText("T.TXT", "   7,\"SEVEN\"\r\n     \"EOT\"\r\n");
  EXPECT_EQ(recordsOf(readTextEntryFile("T.TXT")), (Records{{7, {"SEVEN"}}}));
}

}  // namespace
}  // namespace kestrel
