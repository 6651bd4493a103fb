// The file of numbered texts: what each layout gives, and every mistake
// named by its line.
#include "cli/texts_file.h"

#include <gtest/gtest.h>

#include "support/raised_error.h"

namespace kestrel::cli {
namespace {

TEST(TextsFile, LinesGiveNumberedTextsOfOneOrMoreLines) {
  NumberedTexts texts = parseNumberedTexts(
      "# the tour's labels\r\n\n  1 GULLPORT  \n2 OLD\n+ LIGHTHOUSE\n+\" \"\n7\n9 \"  two blanks kept  \"\n"
      "10 \"\"quoted\"\"\n11 #not a comment\n",
      "T");
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[0].number, 1);
  EXPECT_EQ(texts[0].lines, std::vector<std::string>{"GULLPORT"});
  EXPECT_EQ(texts[0].lineInFile, 3);
  EXPECT_EQ(texts[1].lines, (std::vector<std::string>{"OLD", "LIGHTHOUSE", " "}));
  // Text 2 gathers its own line and the two "+" lines under it; the quotes in +" " keep a lone
  // blank that trimming would lose.
  EXPECT_EQ(texts[2].number, 7);
  EXPECT_TRUE(texts[2].lines.empty());
  EXPECT_EQ(texts[3].lines, std::vector<std::string>{"  two blanks kept  "});
  // Just the outer pair of quotes is taken off, so ""quoted"" keeps its inner pair.
  EXPECT_EQ(texts[4].lines, std::vector<std::string>{"\"quoted\""});
  EXPECT_EQ(texts[5].lines, std::vector<std::string>{"#not a comment"});
  EXPECT_TRUE(parseNumberedTexts("", "T").empty());
  // Both limits at once, number 32767 and 255 characters, are still accepted; the next test
  // refuses 32768 and 256.
  EXPECT_EQ(parseNumberedTexts("32767 " + std::string(255, 'y'), "T").front().lines.front().size(), 255u);
}

TEST(TextsFile, MistakesAreRefusedNamingTheLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"+ A\n", "T:1: a \"+\" line before any numbered text"},
      {"1 A\n\n+\n", "T:3: an empty \"+\" line"},
      {"1\n+ A\n", "T:2: a \"+\" line after a text with no first line"},
      {"1 A\nB\n", "T:2: a line must begin with a text number"},
      {"1A\n", "T:1: a blank must follow the text number"},
      {"0 A\n", "T:1: text numbers begin at 1"},
      {"-1 A\n", "T:1: a line must begin"},
      {"2 A\n# c\n2 B\n", "T:3: text number 2 is not above 2, the one before"},
      {"32768 A\n", "T:1: text number 32768 is past 32767"},
      {"1 \"A\n", "T:1: a text that begins with a quote must end with one"},
      {"1 " + std::string(256, 'y') + "\n", "T:1: a text of 256 characters; the menu takes at most 255"},
      {"1 A\tB\n", "T:1: a tab"},
      {"1 A\x01\n", "T:1: control character 1"},
      {"1 A\x7f\n", "T:1: control character 127"},
  };
  for (const auto& [content, message] : cases) {
    // The messages are compared as prefixes, so a row may stop early, as the one for "-1 A" does.
    std::optional<RunError> error = test::raisedRunError([&] { parseNumberedTexts(content, "T"); });
    ASSERT_TRUE(error) << content;
    EXPECT_TRUE(error->message().starts_with(message)) << error->message();
  }
  NumberedTexts texts = parseNumberedTexts("\n2 A\n", "T");
  EXPECT_EQ(test::raisedRunError([&] { checkNumbersAfter(texts, 2, "T"); })->message(),
            "T:2: text number 2 is not above the 2 records the text file holds");
  EXPECT_FALSE(test::raisedRunError([&] { checkNumbersAfter(texts, 1, "T"); }));
}

}  // namespace
}  // namespace kestrel::cli
