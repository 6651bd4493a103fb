#include "text/format_strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/run_error.h"
#include "support/raised_error.h"

namespace kestrel {
namespace {

// A print target that keeps what it is given, line ends as "|".
class LineTarget : public PrintTarget {
 public:
  void put(std::string_view text) override { text_ += text; }
  void lineEnd() override { text_ += '|'; }
  int column() const override { return 1; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

std::string formatted(std::string_view format, std::initializer_list<FormatItem> items) {
  LineTarget target;
  printFormatted(target, format, items);
  return target.text();
}

int errorOf(std::string_view format, std::initializer_list<FormatItem> items) {
  return test::raisedError([&] { formatted(format, items); });
}

struct DigitCase {
  const char* format;
  float value;
  const char* printed;
};

TEST(FormatStrings, DigitFieldsRoundHalfAwayFromZeroAndMarkOverflow) {
  const DigitCase cases[] = {
      {"###.###", 12.3456f, " 12.346"},
      {"###.###", -12.3456f, "-12.346"},
      {"###.###", 0.25f, "  0.250"},
      {"###.###", -0.25f, " -0.250"},
      {"###.###", -0.0004f, " -0.000"},
      {"###.###", 0.0005f, "  0.001"},
      {"###.###", 999.9996f, "%1000.000"},
      {"###.###", -100, "%-100.000"},
      {"###.###", 12345678, "% 12.346E+06"},
      {"####", 7, "   7"},
      {"####", 2.5f, "   3"},
      {"####", -2.5f, "  -3"},
      {"####", 12345, "%12345"},
      // Four positions too many still show every digit; five switch to the exponent.
      {"###.###", 1234567, "%1234567.000"},
      {"###.###", -12345678, "%-12.346E+06"},
      {"###.###", 3e38f, "% 30.000E+37"},
      {"####", 123456789.0f, "% 123E+06"},
      // Rounding follows the exact binary value: 0.0625 is a true half, 1.0005f lies below one.
      {"#.###", 0.0625f, "0.063"},
      {"#.###", 1.0005f, "1.000"},
      {"###.##", -0.125f, " -0.13"},
      // No room beside the sign for the zero before the point.
      {"#.##", -0.125f, "-.13"},
      {"##.", 12.5f, "13."},
      {".##", 0.5f, ".50"},
      {"###.###", -0.0f, "  0.000"},
      {"######", 999999.5f, "%1000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatted(c.format, {c.value}), std::string(c.printed) + "|") << c.format << " " << c.value;
  }
}

TEST(FormatStrings, ManyDecimalsUseTheWholeExactExpansion) {
  // 0.1f is 0.100000001490116119384765625 exactly; 35 places show it all.
  EXPECT_EQ(formatted("." + std::string(35, '#'), {0.1f}), ".10000000149011611938476562500000000|");
  // The 27th decimal is the last one that is not zero, and a 5: half away from zero.
  EXPECT_EQ(formatted("#." + std::string(26, '#'), {0.1f}), "0.10000000149011611938476563|");
}

TEST(FormatStrings, SixteenBitIntegersPrintInDigitFields) {
  EXPECT_EQ(formatted("####", {std::int16_t{42}}), "  42|");
  EXPECT_EQ(formatted("####", {std::int16_t{10000}}), "%10000|");
  EXPECT_EQ(formatted("####", {std::int16_t{-32768}}), "%-32768|");
}

TEST(FormatStrings, StringFieldsCutAndFill) {
  EXPECT_EQ(formatted("!", {std::string_view("ABC")}), "A|");
  EXPECT_EQ(formatted("!", {std::string_view("")}), " |");
  EXPECT_EQ(formatted("\\      \\", {std::string_view("ABC")}), "ABC     |");
  EXPECT_EQ(formatted("\\      \\", {std::string_view("ABCDEFGHIJ")}), "ABCDEFGH|");
  EXPECT_EQ(formatted("\\\\", {std::string_view("ABC")}), "AB|");
}

TEST(FormatStrings, TextOutsideFieldsIsPrintedUnchanged) {
  // A backslash without a closing one, and a point without "#" after it, are text.
  EXPECT_EQ(formatted("\\A. ## !", {std::int16_t{5}, std::string_view("Z")}), "\\A.  5 Z|");
  EXPECT_EQ(formatted("X=###.## END", {1.5f}), "X=  1.50 END|");
}

TEST(FormatStrings, TheFormatIsUsedAgainWhileItemsRemain) {
  EXPECT_EQ(formatted("<##>", {1.0f, 2.0f, 3.0f}), "< 1>< 2>< 3>|");
  // After the last item the text up to the next field is printed, then the line ends.
  EXPECT_EQ(formatted("A## B## C", {5.0f}), "A 5 B|");
}

TEST(FormatStrings, ItemsOfTheWrongKindAndFormatsWithoutFieldsEndTheRun) {
  EXPECT_EQ(errorOf("###", {std::string_view("7")}), kTypeMismatch);
  EXPECT_EQ(errorOf("!", {7.0f}), kTypeMismatch);
  EXPECT_EQ(errorOf("\\  \\", {std::int16_t{7}}), kTypeMismatch);
  EXPECT_EQ(errorOf("NO FIELDS", {7.0f}), kIllegalFunctionCall);
}

TEST(FormatStrings, ParsingGivesThePlainDescription) {
  FormatDescription d = parseFormat("###### #### \\  \\!");
  ASSERT_EQ(d.pieces.size(), 6u);
  EXPECT_EQ(d.pieces[0].kind, FormatPiece::Kind::kDigits);
  EXPECT_EQ(d.pieces[0].digits.integerPlaces, 6);
  EXPECT_FALSE(d.pieces[0].digits.hasPoint);
  EXPECT_EQ(d.pieces[1].literal, " ");
  EXPECT_EQ(d.pieces[4].kind, FormatPiece::Kind::kFixedString);
  EXPECT_EQ(d.pieces[4].width, 4);
  EXPECT_EQ(d.pieces[5].kind, FormatPiece::Kind::kFirstCharacter);
  EXPECT_TRUE(d.hasField);
}

}  // namespace
}  // namespace kestrel
