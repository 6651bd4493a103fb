#include <gtest/gtest.h>

#include <string>

#include "errors/run_error.h"
#include "menu/menu_choices.h"
#include "support/menu_run.h"
#include "support/raised_error.h"
#include "text/text_entry_file.h"

namespace kestrel {
namespace {

constexpr char kPrompt[] = "ENTER OPTION (1=SINGLE LINE, 2=MULTIPLE LINE, 3=FINISHED): ";

class FormatTextFile : public ::testing::Test, protected test::MenuRun {
 protected:
  // Runs the operation on TEXT.TXT; `append` is the answer to the first question.
  std::string run(const std::string& append, const std::string& answers) {
    console->type(append + "\nTEXT.TXT\n" + answers);
    formatTextFile(files);
    return test::readText("TEXT.TXT");
  }
};

TEST_F(FormatTextFile, SingleAndMultipleLineRecordsOfANewFile) {
  EXPECT_EQ(run("N", "1\nHELLO\n2\nFIRST\nSECOND\n\n3\n"),
            "   1,\"HELLO\"\r\n"
            "     \"EOT\"\r\n"
            "   2,\"FIRST\"\r\n"
            "     \"SECOND\"\r\n"
            "     \"EOT\"\r\n");
  // File number 1 is free again for a later operation, and with no keys left the operation has
  // used the whole script, up to option 3.
  EXPECT_FALSE(files.isOpen(1));
  EXPECT_EQ(console->keysLeft(), 0u);
}

TEST_F(FormatTextFile, TextsAreWrittenExactlyAsTypedWhateverTheirLength) {
  std::string longest(255, 'W');
  // The empty first answer starts a new file, as N does. A line of one blank is a text of record
  // 2, while an empty line ends that record. Inner quotes and the backslash are written without
  // escaping.
  EXPECT_EQ(run("", "1\n \n2\nA\n \n \"Q\", \\ \n\n1\n" + longest + "\n3\n"),
            "   1,\" \"\r\n"
            "     \"EOT\"\r\n"
            "   2,\"A\"\r\n"
            "     \" \"\r\n"
            "     \" \"Q\", \\ \"\r\n"
            "     \"EOT\"\r\n"
            "   3,\"" + longest + "\"\r\n"
            "     \"EOT\"\r\n");
}

TEST_F(FormatTextFile, AppendingNumbersOnFromTheEotFieldsAlreadyInTheFile) {
  // Two records, the second holding a text line that is exactly EOT.
  test::writeText("TEXT.TXT", "   1,\"A\"\r\n     \"EOT\"\r\n   2,\"EOT\"\r\n     \"eot\"\r\n     \"EOT\"\r\n");
  // Three fields read exactly EOT: two terminators and the text of record 2. The lowercase eot
  // does not count, so the next number is 3 + 1 = 4, although the last record is numbered 2.
  EXPECT_EQ(run("y", "1\nNEXT\n3\n"),
            "   1,\"A\"\r\n     \"EOT\"\r\n   2,\"EOT\"\r\n     \"eot\"\r\n     \"EOT\"\r\n"
            "   4,\"NEXT\"\r\n"
            "     \"EOT\"\r\n");
}

TEST_F(FormatTextFile, AnswersOtherThanYReplaceTheFile) {
  test::writeText("TEXT.TXT", "OLD CONTENT\r\n");
  EXPECT_EQ(run("YES", "1\nX\n3\n"), "   1,\"X\"\r\n     \"EOT\"\r\n");
}

TEST_F(FormatTextFile, InvalidOptionsUseUpNumbersWithoutClearingTheScreen) {
  // The answers 4, 0 and an empty line take numbers 1 to 3, which leaves 4 for LATE.
  EXPECT_EQ(run("N", "4\n0\n\n1\nLATE\n3\n"), "   4,\"LATE\"\r\n     \"EOT\"\r\n");
  // The screen after option 3: cleared once more, the prompt on row 1.
  EXPECT_EQ(console->row(1), std::string(kPrompt) + "3");
  const std::string& shown = console->transcript();
  std::string invalidRound = std::string(kPrompt) + "4\nINVALID OPTION - TRY AGAIN\n" + kPrompt + "0\n";
  EXPECT_NE(shown.find(invalidRound), std::string::npos) << shown;
}

TEST_F(FormatTextFile, AnEmptyTextWritesTheTerminatorAloneAndKeepsItsNumber) {
  EXPECT_EQ(run("N", "1\n\n2\n\n1\nTHIRD\n3\n"),
            "     \"EOT\"\r\n"
            "     \"EOT\"\r\n"
            "   3,\"THIRD\"\r\n"
            "     \"EOT\"\r\n");
}

TEST_F(FormatTextFile, NumbersFromTenThousandOnCarryThePercentMark) {
  std::string records;
  // 9999 terminators make the next number 10000, one digit too many for the four-column number
  // field.
  for (int i = 0; i < 9999; ++i) records += "     \"EOT\"\r\n";
  test::writeText("TEXT.TXT", records);
  std::string text = run("Y", "1\nBIG\n3\n");
  EXPECT_EQ(text.substr(records.size()), "%10000,\"BIG\"\r\n     \"EOT\"\r\n");
}

TEST_F(FormatTextFile, EachLineIsOnDiskTheMomentItIsComplete) {
  // The answers end in the middle of the second record: the run ends there.
  console->type("N\nTEXT.TXT\n1\nHELLO\n2\nFIRST\n");
  EXPECT_EQ(test::raisedError([&] { formatTextFile(files); }), kKeyboardInputEnded)
      << "the operation went on without answers";
  // The test reads the file without closing it first, so a completed line must not wait in a
  // buffer for the close.
  EXPECT_EQ(test::readText("TEXT.TXT"), "   1,\"HELLO\"\r\n     \"EOT\"\r\n   2,\"FIRST\"\r\n");
}

TEST_F(FormatTextFile, AppendingToAMissingFileEndsTheRun) {
  console->type("Y\nNOSUCH.TXT\n");
  EXPECT_EQ(test::raisedError([&] { formatTextFile(files); }), kFileNotFound) << "a missing file was appended to";
}

TEST_F(FormatTextFile, WhatItWritesTheTextFileReaderReadsBack) {
  // Texts with quotes, commas and blanks, a text line that reads EOT, a
  // record that is only its terminator, and an invalid answer that uses up
  // a number.
  std::string text = run("N", "1\nA \"QUOTED\", TEXT\n2\nFIRST\nEOT\n \nLAST\n\n2\n\n7\n1\nX\n3\n");
  TextEntryTexts texts = parseTextEntryFile(text, "TEXT.TXT");
  EXPECT_EQ(std::vector(texts.begin(), texts.end()),
            (std::vector<std::pair<const std::int16_t, std::vector<std::string>>>{
                {1, {"A \"QUOTED\", TEXT"}}, {2, {"FIRST", "EOT", " ", "LAST"}}, {5, {"X"}}}));
}

}  // namespace
}  // namespace kestrel
