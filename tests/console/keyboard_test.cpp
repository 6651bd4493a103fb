/*
 * Scripts key presses and checks what the input routines return and show. Each test makes a scoped
 * virtual console, queues keys on it with type and typeKey, and then calls askItem, readLine or
 * waitKey, which reach that console without being handed it. The keys must be queued before the
 * call, because running out of them raises an error instead of waiting.
 */
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "errors/run_error.h"
#include "support/raised_error.h"
#include "support/virtual_console.h"

namespace kestrel {
namespace {

TEST(AskItem, InvalidAnswersBringRedoFromStartAndThePromptAgain) {
  test::ScopedVirtualConsole console;
  // Letters after the digits, two items and a number above 32767 are each refused; 2.5 is taken
  // and gives 2, so the half is not rounded up here.
  console->type("12ABC\n1,2\n40000\n2.5\n");
  EXPECT_EQ(askItem<std::int16_t>("N: "), 2);
  EXPECT_EQ(console->transcript(),
            "N: 12ABC\n\nRedo from start\n"
            "N: 1,2\n\nRedo from start\n"
            "N: 40000\n\nOverflow\nRedo from start\n"
            "N: 2.5\n");
}

TEST(AskItem, StringsAreTrimmedUnlessQuoted) {
  test::ScopedVirtualConsole console;
  console->type("  MYDB  \n\" A, B \"\n\n");
  EXPECT_EQ(askItem<std::string>("NAME: "), "MYDB");
  EXPECT_EQ(askItem<std::string>("NAME: "), " A, B ");
  EXPECT_EQ(askItem<std::string>("NAME: "), "");
}

TEST(AskItem, TypeMismatchIsShownBeforeRedo) {
  test::ScopedVirtualConsole console;
  console->type("%1000\n0\n");
  EXPECT_EQ(askItem<float>("C: "), 0.0f);
  EXPECT_EQ(console->transcript(), "C: %1000\n\nType mismatch\nRedo from start\nC: 0\n");
}

TEST(ReadLine, KeepsBlanksAndEditsWithTheUsualKeys) {
  test::ScopedVirtualConsole console;
  console->type("  A B  \n");
  EXPECT_EQ(readLine(), "  A B  ");
  // "12", Left, "3" -> "132"; Home, Delete -> "32"; End, Backspace -> "3"; "\t" -> "3" + 7 blanks.
  console->type("12");
  console->typeKey(kKeyLeft);
  console->type("3");
  console->typeKey(kKeyHome);
  console->typeKey(kKeyDelete);
  console->typeKey(kKeyEnd);
  console->typeKey(kKeyBackspace);
  console->type("\tX");
  console->typeKey(kKeyHome);
  // Now Y replaces the 3; inserted, it would give "Y3" and push X one column right.
  console->typeKey(kKeyInsert);  // overwrite
  console->type("Y\n");
  EXPECT_EQ(readLine(), "Y       X");
  EXPECT_EQ(console->row(2), "Y       X");
}

TEST(ReadLine, HoldsAtMost255Characters) {
  test::ScopedVirtualConsole console;
  console->type(std::string(300, 'Z') + "\n");
  EXPECT_EQ(readLine(), std::string(255, 'Z'));
}

TEST(ReadLine, ALongLineWrapsAndScrollsLikePrintedText) {
  test::ScopedVirtualConsole console;
  // Puts the cursor on row 24. The 7 prompt characters and 73 of the L's fill 80 columns and 27
  // wrap; the wrap and the final line end scroll once each, so the prompt ends on row 22.
  for (int i = 0; i < 23; ++i) console->screen().lineEnd();
  console->screen().put("PROMPT ");
  console->type(std::string(100, 'L') + "\n");
  readLine();
  EXPECT_EQ(console->row(22), "PROMPT " + std::string(73, 'L'));
  EXPECT_EQ(console->row(23), std::string(27, 'L'));
  EXPECT_EQ(console->screen().row(), 24);
}

TEST(WaitKey, TakesOneKeyAndShowsNothing) {
  test::ScopedVirtualConsole console;
  console->type("xy");
  waitKey();
  EXPECT_EQ(console->keysLeft(), 1u);
  EXPECT_EQ(console->transcript(), "");
}

TEST(Keyboard, EndOfScriptedKeysEndsTheRun) {
  test::ScopedVirtualConsole console;
  EXPECT_EQ(test::raisedError([] { waitKey(); }), kKeyboardInputEnded);
}

}  // namespace
}  // namespace kestrel
