/*
 * Checks the text made from singles and 16-bit integers, where a number that is not negative has a
 * blank in the place of its sign.
 */
#include "text/number_text.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

struct NumberTextCase {
  float value;
  const char* text;
};

TEST(NumberText, SinglesFollowTheFixedAndExponentialForms) {
  // Seven digits are kept, so 123456.75 gives 123456.8 and 10000000 needs an exponent. 0.000012345
  // would take nine decimals and gets one too. 99999995 is stored as the single 99999992, hence
  // 9.999999E+07 and not 1E+08.
  const NumberTextCase cases[] = {
      {5, " 5"},
      {-2.5f, "-2.5"},
      {0.5f, " .5"},
      {100, " 100"},
      {1.0f / 3.0f, " .3333333"},
      {123456.75f, " 123456.8"},
      {1234567, " 1234567"},
      {12345678, " 1.234568E+07"},
      {10000000, " 1E+07"},
      {0.0001f, " .0001"},
      {0.0000001f, " .0000001"},
      {0.000012345f, " 1.2345E-05"},
      {-0.0000000001f, "-1E-10"},
      {0, " 0"},
      {-0.0f, " 0"},
      {-0.5f, "-.5"},
      {9999999.0f, " 9999999"},
      {-9999999.0f, "-9999999"},
      {-10000000.0f, "-1E+07"},
      {99999995.0f, " 9.999999E+07"}, {1e8f, " 1E+08"},
      {32767, " 32767"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(NumberText, SixteenBitIntegersPrintExactly) {
  EXPECT_EQ(numberText(std::int16_t{0}), " 0");
  EXPECT_EQ(numberText(std::int16_t{7}), " 7");
  EXPECT_EQ(numberText(std::int16_t{-32768}), "-32768");
}

}  // namespace
}  // namespace kestrel
