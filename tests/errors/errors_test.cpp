// What an error tells a caller beside the menu's number, and how numbers
// read in every message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "errors/message_number.h"
#include "errors/run_error.h"
#include "support/raised_error.h"

namespace kestrel {
namespace {

TEST(ErrorReason, EachNumberOfTheReportHasAReasonACallerCanTest) {
  // Several numbers may share one reason, such as the missing file and the missing path, so a
  // caller tests the reason and not each number. The last case has no reason of its own and gives
  // kOther.
  const std::pair<int, ErrorReason> cases[] = {
      {kFileNotFound, ErrorReason::kFileNotFound},   {kPathNotFound, ErrorReason::kFileNotFound},
      {kPermissionDenied, ErrorReason::kPermission}, {kPathFileAccessError, ErrorReason::kNotAFile},
      {kBadFileName, ErrorReason::kBadName},         {kBadFileNameOrNumber, ErrorReason::kBadName},
      {kFileAlreadyOpen, ErrorReason::kFileInUse},   {kBadRecordNumber, ErrorReason::kDamagedFile},
      {kTypeMismatch, ErrorReason::kDamagedFile},    {kInputPastEndOfFile, ErrorReason::kDamagedFile},
      {kDiskFull, ErrorReason::kDiskFull},           {kDeviceIOError, ErrorReason::kDeviceFailure},
      {kInterrupted, ErrorReason::kInterrupted},     {kOverflow, ErrorReason::kFormatLimit},
      {kOutOfMemory, ErrorReason::kOutOfMemory},     {kKeyboardInputEnded, ErrorReason::kInputEnded},
      {kIllegalFunctionCall, ErrorReason::kOther},
  };
  for (auto [number, reason] : cases) {
    EXPECT_EQ(reasonOf(number), reason) << number;
    // An error made from a number alone has to take its reason from the same mapping.
    EXPECT_EQ(RunError(number, CallSite::current()).reason(), reason) << number;
  }
}

// The menu's report keeps the number's message; a caller reads the place,
// the reason and the detail.
TEST(ErrorReason, TheReportKeepsItsMessageAndACallerReadsThePlaceAndTheReason) {
  std::optional<RunError> full = test::raisedRunError([] { raiseFileError(kDiskFull, {"OUT.LSF"}); });
  // Stops the test when nothing was raised, since the optional is dereferenced below.
  ASSERT_TRUE(full);
  EXPECT_EQ(full->number(), kDiskFull);
  EXPECT_EQ(full->message(), "Disk full");
  EXPECT_EQ(full->place().file, "OUT.LSF");
  EXPECT_EQ(full->description(), "OUT.LSF: disk full or file size limit reached");
  std::optional<RunError> damaged =
      test::raisedRunError([] { raiseDamage(kBadRecordNumber, {"IN.LSF", "record -6"}, "no such record"); });
  ASSERT_TRUE(damaged);
  EXPECT_EQ(damaged->message(), "Bad record number");
  EXPECT_EQ(damaged->reason(), ErrorReason::kDamagedFile);
  // The description joins its parts with colons in a fixed order: file, record, the words for the
  // reason, then the detail.
  EXPECT_EQ(damaged->description(), "IN.LSF: record -6: damaged file: no such record");
  // A message of the report's own is the detail a caller reads.
  RunError border(kOverflow, CallSite::current(), "Overflow in border entry 2");
  // No place was given, so the text starts with the words for the reason.
  EXPECT_EQ(border.description(), "beyond what the format holds: Overflow in border entry 2");
  // A reason passed explicitly wins over the one the number maps to, which would be kBadName here.
  // For kOther no words are added, so the detail follows the file name directly.
  std::optional<RunError> odd =
      test::raisedRunError([] { raiseFileError(kBadFileName, ErrorReason::kOther, {"a.gif"}, "not a picture"); });
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->description(), "a.gif: not a picture");
}

TEST(MessageNumber, WholeNumbersPlainOthersInTheFewestDigitsThatReadBack) {
  // The pair widens 0.1f to a double that is slightly more than 0.1, yet the text must be the
  // shortest that reads back as the same single. A third needs 16 digits because no single equals
  // it.
  const std::pair<double, const char*> cases[] = {
      {0, "0"},           {-0.0, "0"},         {7, "7"},
      {-40, "-40"},       {16777216, "16777216"}, {1e14, "100000000000000"},
      {1e30f, "1e+30"},   {2.5, "2.5"},        {0.1f, "0.1"},
      {0.1, "0.1"},       {1.0 / 3, "0.3333333333333333"}, {5.316912e37f, "5.316912e+37"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (auto [value, text] : cases) EXPECT_EQ(messageNumber(value), text) << value;
}

// Whole numbers are written by to_chars, as printf's %.0f writes them.
TEST(MessageNumber, WholeNumbersReadAsPrintfWritesThem) {
  std::mt19937_64 random(5);
  for (int i = 0; i < 20000; ++i) {
    // Drawing the exponent first spreads the values over all lengths; a single wide range would
    // give almost only long numbers.
    double magnitude = std::ldexp(1.0, int(random() % 50));  // up to 2^49, below 10^15
    double value = std::floor(std::uniform_real_distribution<double>(-magnitude, magnitude)(random));
    char printed[64];
    // printf writes a negative zero as "-0", while messageNumber drops the sign, so zero is
    // replaced by +0 here.
    std::snprintf(printed, sizeof printed, "%.0f", value == 0 ? 0.0 : value);
    ASSERT_EQ(messageNumber(value), printed) << value;
  }
  char edge[64];
  // The largest whole number below 10^15, which the random values, bounded by 2^49 or about 5.6 *
  // 10^14, do not reach.
  std::snprintf(edge, sizeof edge, "%.0f", 999999999999999.0);
  EXPECT_EQ(messageNumber(999999999999999.0), edge);
}

}  // namespace
}  // namespace kestrel
