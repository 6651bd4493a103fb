/*
 * Feeds typed answers and raw text to the number rules and checks the outcome code as well as the
 * converted value. Each table row goes through one parser, which returns 0, an error number or the
 * redo marker and stores its value through a reference. The value is compared only where the row
 * expects 0, so in the other rows it is a filler. The last tests call the scanner directly, pass
 * its scan on to the conversion, and check the change to capitals.
 */
#include "text/number_rules.h"

#include <gtest/gtest.h>

#include <cmath>

#include "console/keyboard.h"
#include "errors/run_error.h"

namespace kestrel {
namespace {

// Expected where text is left over after the value, as in "12ABC", or where no number starts, as
// in "ABC". A number whose mark does not fit it, as "12.5%", gives kTypeMismatch instead.
constexpr int kRedo = -1;

struct SingleAnswer {
  const char* answer;
  int outcome;
  float value;
};

TEST(NumberRules, TypedSingles) {
  const SingleAnswer cases[] = {
      {"", 0, 0},
      {"  12.5  ", 0, 12.5f},
      {"-7", 0, -7},
      {"+.25", 0, 0.25f},
      {"1E3", 0, 1000},
      {"1.5D-2", 0, 0.015f},
      {"2.5e+1", 0, 25},
      {"12!", 0, 12},
      {"12#", 0, 12},
      {"12%", 0, 12},
      {"12.5%", kTypeMismatch, 0},
      {"40000%", kTypeMismatch, 0},
      {"12&", 0, 12},
      {"1.5&", kTypeMismatch, 0},
      {"%5", kTypeMismatch, 0},
      {"12ABC", kRedo, 0},
      {"1,2", kRedo, 0},
      {"ABC", kRedo, 0},
      {"1E39", kOverflow, 0},
      {"3.4E38", 0, 3.4e38f},
      {"1E-50", 0, 0},
      {"0.1", 0, 0.1f},
      // Beyond 18 significant digits the rest is not taken into account.
      {"1.0000000000000000009", 0, 1.0f},
      {"1234567890123456789012", 0, 1.23456789012345678e21f},
  };
  for (const auto& c : cases) {
    // No row expects -99, so a parser that returns 0 without storing a value fails, even for the
    // empty answer.
    float value = -99;
    int outcome = parseSingleAnswer(c.answer, value);
    EXPECT_EQ(outcome, c.outcome) << c.answer;
    if (c.outcome == 0) {
      EXPECT_EQ(value, c.value) << c.answer;
    }
  }
}

struct IntegerAnswer {
  const char* answer;
  int outcome;
  std::int16_t value;
};

TEST(NumberRules, TypedIntegersRoundHalfToEven) {
  // The range is tested after rounding: 32767.4 becomes 32767 and fits, while 32767.5 becomes
  // 32768 and overflows. 2.5000001 must give 3, but as a single it would already be 2.5 and round
  // to 2.
  const IntegerAnswer cases[] = {
      {"", 0, 0},        {"2.5", 0, 2},      {"3.5", 0, 4},       {"1.6", 0, 2},     {"-2.5", 0, -2},
      {"8.5", 0, 8},     {"7.5", 0, 8},      {"0.5", 0, 0},       {"0.51", 0, 1},    {"2.5000001", 0, 3},
      {"32767", 0, 32767}, {"-32768", 0, -32768}, {"32767.4", 0, 32767}, {"32767.5", kOverflow, 0},
      {"40000", kOverflow, 0}, {"-32769", kOverflow, 0}, {"1E4", 0, 10000}, {"1E5", kOverflow, 0},
      {"12ABC", kRedo, 0}, {"9 9", kRedo, 0},
  };
  for (const auto& c : cases) {
    std::int16_t value = -99;
    int outcome = parseIntegerAnswer(c.answer, value);
    EXPECT_EQ(outcome, c.outcome) << c.answer;
    if (c.outcome == 0) {
      EXPECT_EQ(value, c.value) << c.answer;
    }
  }
}

struct StringAnswer {
  const char* answer;
  int outcome;
  const char* value;
};

TEST(NumberRules, TypedStrings) {
  const StringAnswer cases[] = {
      {"  MYDB  ", 0, "MYDB"},
      {"\"  A, B \"", 0, "  A, B "},
      {"\"AB\"  ", 0, "AB"},
      {"\"AB\"C", kRedo, ""},
      {"A,B", kRedo, ""},
      {"", 0, ""},
      {"\"OPEN", 0, "OPEN"},
  };
  for (const auto& c : cases) {
    std::string value = "unset";
    int outcome = parseStringAnswer(c.answer, value);
    EXPECT_EQ(outcome, c.outcome) << c.answer;
    if (c.outcome == 0) {
      EXPECT_EQ(value, c.value) << c.answer;
    }
  }
}

TEST(NumberRules, ScanStopsAfterTheNumberAndItsMark) {
  NumberScan scan = scanNumber("12.346   7.890");
  EXPECT_EQ(scan.length, 6u);
  float value = 0;
  ASSERT_EQ(convertToSingle(scan, value), 0);
  EXPECT_EQ(value, 12.346f);
  // A "%" before the digits is already an error of the scan, before any conversion.
  EXPECT_EQ(scanNumber("%1000.000").error, kTypeMismatch);
  EXPECT_EQ(scanNumber("ABC").length, 0u);
}

TEST(UpperCase, ChangesOnlyLettersAToZ) { EXPECT_EQ(upperCase("yes, n\xe9 1z"), "YES, N\xe9 1Z"); }

}  // namespace
}  // namespace kestrel
