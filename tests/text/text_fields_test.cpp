/*
 * Reads fields one after another from a small text file and checks their values, the point where
 * the file ends and the errors raised. The fixture writes the bytes to disk and opens them as
 * number 1; each read then moves on through that one file, so the calls in a test must follow the
 * order of the fields. A field takes its separator with it, which is why the end can be reached
 * right after the last value.
 */
#include "text/text_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "errors/run_error.h"
#include "numbered_files/file_table.h"
#include "numbered_files/numbered_opens.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

class TextFields : public ::testing::Test {
 protected:
  // Number 1 is closed first because errorOf comes back here several times within one test. On the
  // first call nothing is open under it, so that close must be harmless.
  TextFile& open(const std::string& bytes) {
    files_.close(1);
    test::writeText("FIELDS.TXT", bytes);
    return openTextFile(files_, 1, "FIELDS.TXT", TextMode::kInput);
  }

  // Reads just the first field of a fresh file, so the bytes must put the bad field first.
  template <class Kind>
  int errorOf(const std::string& bytes) {
    TextFile& file = open(bytes);
    return test::raisedError([&] { readField<Kind>(file); });
  }

  // Members are destroyed in reverse order, so the file table goes before the directory its file
  // lies in.
  test::TempDir dir_;
  FileTable files_;
};

TEST_F(TextFields, QuotedAndPlainStringsTakeTheLineEndWithTheLastField) {
  TextFile& file = open("   1,\"HELLO\"\r\n");
  EXPECT_EQ(readField<std::string>(file), "1");
  EXPECT_FALSE(atEnd(file));
  EXPECT_EQ(readField<std::string>(file), "HELLO");
  EXPECT_TRUE(atEnd(file));
}

TEST_F(TextFields, NumbersEndAtBlanks) {
  TextFile& file = open("     12.346   7.890\r\n");
  EXPECT_EQ(readField<float>(file), 12.346f);
  EXPECT_EQ(readField<float>(file), 7.89f);
  EXPECT_TRUE(atEnd(file));
}

TEST_F(TextFields, StringFieldsDropTrailingBlanksAndQuotedOnesKeepEverything) {
  TextFile& file = open("  MAP 1   \r\n\"A, B\r\nC \"D\r\n\"open to the end");
  EXPECT_EQ(readField<std::string>(file), "MAP 1");
  EXPECT_EQ(readField<std::string>(file), "A, B\r\nC ");
  EXPECT_EQ(readField<std::string>(file), "D");  // text after a closing quote is the next field
  EXPECT_EQ(readField<std::string>(file), "open to the end");
  EXPECT_TRUE(atEnd(file));
}

TEST_F(TextFields, BlankLinesAndEmptyFieldsGiveZeroOrAnEmptyString) {
  TextFile& file = open("1\r\n\r\n   \r\n4,,6\r\n\r\n");
  EXPECT_EQ(readField<std::int16_t>(file), 1);
  EXPECT_EQ(readField<std::string>(file), "");
  EXPECT_EQ(readField<float>(file), 0.0f);
  EXPECT_EQ(readField<float>(file), 4.0f);
  EXPECT_EQ(readField<float>(file), 0.0f);
  EXPECT_EQ(readField<float>(file), 6.0f);
  // A file that ends with an extra blank line is not at its end after the last real field.
  EXPECT_FALSE(atEnd(file));
  EXPECT_EQ(readField<std::string>(file), "");
  EXPECT_TRUE(atEnd(file));
}

TEST_F(TextFields, CrLfBareCrAndLoneLfEachEndOneLine) {
  TextFile& file = open("1\r2\n3\r\n\n5\r\r7");
  // The zeros are the two empty lines, one after "3" and one after "5". If CR LF counted as two
  // line ends, another zero would follow the 3.
  for (float expected : {1.0f, 2.0f, 3.0f, 0.0f, 5.0f, 0.0f, 7.0f}) EXPECT_EQ(readField<float>(file), expected);
  EXPECT_TRUE(atEnd(file));
}

TEST_F(TextFields, CtrlZEndsTheFile) {
  // The literal is split after \x1a because a hex escape would otherwise take in the digits 3 and
  // 4 as well.
  TextFile& file = open("1,2\r\n\x1a" "3,4\r\n");
  EXPECT_EQ(readField<float>(file), 1.0f);
  EXPECT_EQ(readField<float>(file), 2.0f);
  EXPECT_TRUE(atEnd(file));
  EXPECT_THROW(readField<float>(file), RunError);
}

TEST_F(TextFields, NumberTextFollowsTheNumberRules) {
  TextFile& file = open("ABC 2.5 -3.5 1E3! 12XYZ 7#\r\n");
  EXPECT_EQ(readField<float>(file), 0.0f);           // not a number: 0, no message
  EXPECT_EQ(readField<std::int16_t>(file), 2);       // a half to the even neighbour
  EXPECT_EQ(readField<std::int16_t>(file), -4);
  EXPECT_EQ(readField<float>(file), 1000.0f);
  EXPECT_EQ(readField<float>(file), 12.0f);          // text after the number is ignored
  EXPECT_EQ(readField<float>(file), 7.0f);
  EXPECT_TRUE(atEnd(file));
}

// 1.0000000596046448 lies just above the middle between 1 and the next single. Rounded to a double
// first, it would land exactly on that middle and then go down to 1; rounded once, it goes up.
TEST_F(TextFields, NumbersRoundToTheNearestSingleOnce) {
  struct Case {
    const char* text;
    float value;
  };
  // The expected singles are the compiler's own roundings of the same decimals.
  const Case cases[] = {
      {"16777216", 16777216.0f}, {"16777217", 16777217.0f},       {"16777219", 16777219.0f},
      {"0.1", 0.1f},             {"-123.4565", -123.4565f},       {".0000001", 0.0000001f},
      {"99999.995", 99999.995f}, {"1.0000000596046448", 1.0000000596046448f},
      {"+7", 7.0f},              {"1234567890", 1234567890.0f},
  };
  std::string bytes;
  for (const Case& c : cases) bytes += std::string("  ") + c.text + "\r\n";
  TextFile& file = open(bytes + "-0.000\r\n");
  for (const Case& c : cases) EXPECT_EQ(readField<float>(file), c.value) << c.text;
  float zero = readField<float>(file);
  EXPECT_EQ(zero, 0.0f);
  // EXPECT_EQ takes -0 and +0 as equal, so the sign needs a check of its own.
  EXPECT_FALSE(std::signbit(zero));  // a negative zero reads as +0
  EXPECT_TRUE(atEnd(file));
}

TEST_F(TextFields, SixteenBitFieldsTakeTheWholeRangeAndNoMore) {
  TextFile& file = open("-32768 32767 +7 007\r\n");
  for (int expected : {-32768, 32767, 7, 7}) EXPECT_EQ(readField<std::int16_t>(file), expected);
  EXPECT_EQ(errorOf<std::int16_t>("32768\r\n"), kOverflow);
  EXPECT_EQ(errorOf<std::int16_t>("-32769\r\n"), kOverflow);
}

TEST_F(TextFields, BadNumbersAndReadingAtTheEndEndTheRun) {
  EXPECT_EQ(errorOf<float>("%1000.000\r\n"), kTypeMismatch);
  EXPECT_EQ(errorOf<std::int16_t>("1.5%\r\n"), kTypeMismatch);
  EXPECT_EQ(errorOf<std::int16_t>("40000\r\n"), kOverflow);
  EXPECT_EQ(errorOf<float>("1E39\r\n"), kOverflow);
  EXPECT_EQ(errorOf<float>(""), kInputPastEndOfFile);
  EXPECT_EQ(errorOf<std::string>("    "), kInputPastEndOfFile);
  EXPECT_EQ(errorOf<std::string>("\x1a" "ABC"), kInputPastEndOfFile);
}

TEST_F(TextFields, FieldsRunAcrossTheReadBuffer) {
  // Far more than one buffer of 64 KiB, so fields straddle refills.
  std::string bytes;
  // About 300 KB in all, two fields to a line, so refills can meet fields that end at a comma as
  // well as at CR LF. Each value is a whole number plus a half and exact as a single.
  for (int i = 0; i < 30000; ++i) bytes += "  " + std::to_string(i) + (i % 2 == 0 ? ".5," : ".5\r\n");
  TextFile& file = open(bytes);
  int count = 0;
  while (!atEnd(file)) {
    float value = readField<float>(file);
    EXPECT_EQ(value, float(count) + 0.5f);
    // After one lost or split field the later ones would fail too, so the loop stops there and the
    // count below reports it.
    if (value != float(count) + 0.5f) break;
    ++count;
  }
  EXPECT_EQ(count, 30000);
}

}  // namespace
}  // namespace kestrel
