#include "interchange/plain_field_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "database/coding.h"
#include "text/text_fields.h"

namespace kestrel {
namespace {

// The fields of text[begin, end) read one by one as the field reader's
// quick path reads them: what scanPlainFields must give.
struct ReadOneByOne {
  std::vector<std::uint8_t> singles;
  std::vector<std::int32_t> wholes;
  std::vector<std::uint64_t> starts;
  std::uint64_t stop = 0;
};

ReadOneByOne readOneByOne(std::string_view text, std::uint64_t begin, std::uint64_t end) {
  ReadOneByOne read;
  std::uint64_t at = begin;
  while (at < end) {
    PlainField field;
    std::size_t taken = scanPlainField(text.substr(at, end - at), field);
    float single = 0;
    if (taken == 0 || !plainFieldValue(field, single)) break;
    std::uint8_t bytes[4];
    encodeMbfSingle(single, bytes);
    read.singles.insert(read.singles.end(), bytes, bytes + 4);
    std::int16_t whole = 0;
    read.wholes.push_back(plainFieldValue(field, whole) ? whole : PlainFieldRun::kNotWhole);
    read.starts.push_back(at);
    at += taken;
  }
  read.stop = at;
  return read;
}

void expectSameFields(std::string_view text, std::uint64_t begin, std::uint64_t end, PlainFieldRun& run) {
  ReadOneByOne expected = readOneByOne(text, begin, end);
  scanPlainFields(text, begin, end, run);
  ASSERT_EQ(run.count, expected.wholes.size()) << text.substr(begin, end - begin);
  EXPECT_EQ(run.stop, expected.stop) << text.substr(begin, end - begin);
  EXPECT_TRUE(std::equal(expected.singles.begin(), expected.singles.end(), run.singles.begin()));
  EXPECT_TRUE(std::equal(expected.wholes.begin(), expected.wholes.end(), run.wholes.begin()));
  // Where the fields start: each of a few, the first, the last and some
  // between for many.
  std::size_t step = run.count < 64 ? 1 : run.count / 7;
  for (std::size_t k = 0; k < run.count; k += step) {
    ASSERT_EQ(plainFieldStart(text, begin, end, k), expected.starts[k]) << k;
  }
  if (run.count > 0) {
    EXPECT_EQ(plainFieldStart(text, begin, end, run.count - 1), expected.starts.back());
  }
  EXPECT_EQ(plainFieldStart(text, begin, end, run.count), expected.stop);
}

// Text made of the lines of a well-formed interchange file, mostly, and of
// the pieces that make other fields or end the plain ones: other number
// text, empty fields, Ctrl-Z.
std::string randomText(std::mt19937& random, std::size_t pieces) {
  static const char* const kLines[] = {"    1.125     10.000\r\n", "     3    2   12      4     -2\r\n"};
  static const char* const kPieces[] = {
      " ",        "  ",     "         ", ",",        "\r\n",     "\n",          "\r",       "-",
      "+",        ".",      "0",         "7",        "12",       "999.999",    "-3.250",   "0.000",
      "-0",       "32767",  "32768",     "-32768",   "-32769",   "16777216",   "16777217", "1234567890",
      "12345678901", "1.5", "..",        "1E3",      "%",        "\x1a",       "A",        "007",
      ".0000001", "+.5",
  };
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> quarter(0, 3);
  std::string text;
  for (std::size_t i = 0; i < pieces; ++i) {
    text += quarter(random) != 0 ? kLines[quarter(random) % 2] : kPieces[pick(random)];
  }
  return text;
}

TEST(PlainFieldScan, GivesWhatReadingFieldByFieldGives) {
  std::mt19937 random(1515);
  PlainFieldRun run;  // used again for every text, as the scanning threads use theirs
  for (int round = 0; round < 3000; ++round) {
    std::string text = randomText(random, 1 + round % 60);
    std::uniform_int_distribution<std::size_t> place(0, text.size());
    std::uint64_t begin = round % 3 == 0 ? 0 : place(random);
    std::uint64_t end = round % 2 == 0 ? text.size() : place(random);
    if (end < begin) std::swap(begin, end);
    expectSameFields(text, begin, end, run);
    if (HasFatalFailure()) return;
  }
}

TEST(PlainFieldScan, FieldsAtTheEndOfTheStretchAndRunsOfManyFields) {
  PlainFieldRun run;
  const char* const cases[] = {
      "1\r",                 // whether an LF follows is not known
      "1\r\n",   "1 2 3 ", "  12.5  ,7", "1",  "1   ", "-0 ", "+7,", "16777216 16777217 ",
      "1234567890 12345678901 ", "1.5 32768 -32768 ", ". 1", "1..2 ", "  \r\n", "",
  };
  for (const char* text : cases) {
    std::string_view view(text);
    for (std::size_t end = 0; end <= view.size(); ++end) expectSameFields(view, 0, end, run);
  }
  // Far more fields than the buffers first hold, then a text of few fields
  // in the same run.
  std::string many;
  for (int i = 0; i < 50000; ++i) many += "   " + std::to_string(i % 40000) + (i % 3 == 0 ? ".25\r\n" : " ");
  expectSameFields(many, 0, many.size(), run);
  EXPECT_EQ(run.count, 50000u - 1);  // the last field may go on past the text
  expectSameFields("  1,2\r\n", 0, 7, run);
  EXPECT_EQ(run.count, 2u);
}

}  // namespace
}  // namespace kestrel
