/*
 * Checks how singles and 16-bit integers turn into bytes and back. A single takes four bytes in
 * Microsoft Binary Format: the fraction from its low byte up, the sign in the top bit of the third
 * byte and the exponent last, two higher than the IEEE one. That shift decides the edges tested
 * here: the smallest exponents become zero and the largest cannot be written. The copying test
 * takes decoding followed by encoding as its reference.
 */
#include "database/coding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "errors/run_error.h"
#include "support/raised_error.h"

namespace kestrel {
namespace {

struct MbfCase {
  float value;
  std::uint8_t bytes[4];
};

TEST(Mbf, KnownValuesBothWays) {
  // 5 is 1.25 * 2^2: IEEE exponent 129 gives 131, or 0x83, and the fraction 0.25 gives 0x20 in the
  // third byte.
  const MbfCase cases[] = {
      {1.0f, {0x00, 0x00, 0x00, 0x81}},  {-1.0f, {0x00, 0x00, 0x80, 0x81}}, {5.0f, {0x00, 0x00, 0x20, 0x83}},
      {0.5f, {0x00, 0x00, 0x00, 0x80}},  {100.0f, {0x00, 0x00, 0x48, 0x87}}, {0.0f, {0, 0, 0, 0}},
      {-0.75f, {0x00, 0x00, 0xC0, 0x80}},
      // The smallest normal single has IEEE exponent 1, MBF exponent 3.
      {std::numeric_limits<float>::min(), {0x00, 0x00, 0x00, 0x03}},
      // The largest single that MBF holds: IEEE exponent 253.
      {std::bit_cast<float>(0x7EFFFFFFu), {0xFF, 0xFF, 0x7F, 0xFF}},
  };
  for (const auto& c : cases) {
    std::uint8_t bytes[4];
    encodeMbfSingle(c.value, bytes);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[i], c.bytes[i]) << c.value << " byte " << i;
    EXPECT_EQ(decodeMbfSingle(c.bytes), c.value);
  }
}

TEST(Mbf, ExponentBytesZeroOneAndTwoReadAsPlusZero) {
  for (std::uint8_t exponent : {0, 1, 2}) {
    // 0xD6 has the sign bit set, so a decoder that kept the sign would return -0, which compares
    // equal to 0; signbit tells them apart.
    const std::uint8_t bytes[4] = {0x12, 0x34, 0xD6, exponent};
    float value = decodeMbfSingle(bytes);
    EXPECT_EQ(value, 0.0f);
    EXPECT_FALSE(std::signbit(value));
  }
}

TEST(Mbf, NegativeZeroAndSubnormalsWriteFourZeroBytes) {
  for (float value : {-0.0f, std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min()}) {
    // Filled with 9 so that a byte left unwritten shows.
    std::uint8_t bytes[4] = {9, 9, 9, 9};
    encodeMbfSingle(value, bytes);
    for (std::uint8_t b : bytes) EXPECT_EQ(b, 0);
  }
}

TEST(Mbf, ValuesFrom2To127AndNonFiniteOnesAreAnOverflow) {
  // 2^127 has IEEE exponent 254, and two more, 256, does not fit in a byte.
  for (float value : {std::bit_cast<float>(0x7F000000u), -std::bit_cast<float>(0x7F000000u),
                      std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()}) {
    std::uint8_t bytes[4];
    EXPECT_EQ(test::raisedError([&] { encodeMbfSingle(value, bytes); }), kOverflow) << value;
  }
}

TEST(Mbf, EveryExponentByteRoundTrips) {
  // Starts at 3, since lower exponent bytes read as zero and would not come back.
  for (int exponent = 3; exponent <= 255; ++exponent) {
    for (std::uint32_t fraction : {0u, 1u, 0x2AAAAAu, 0x7FFFFFu}) {
      for (std::uint8_t sign : {0, 0x80}) {
        const std::uint8_t bytes[4] = {std::uint8_t(fraction), std::uint8_t(fraction >> 8),
                                       std::uint8_t(((fraction >> 16) & 0x7F) | sign), std::uint8_t(exponent)};
        std::uint8_t again[4];
        encodeMbfSingle(decodeMbfSingle(bytes), again);
        for (int i = 0; i < 4; ++i) ASSERT_EQ(again[i], bytes[i]) << exponent << " " << fraction;
      }
    }
  }
}

// Copying singles without decoding them must write what decoding and
// encoding them writes, for every exponent byte, both signs and fractions
// that reach each byte.
TEST(Mbf, CopyingSinglesWritesWhatDecodingAndEncodingWrites) {
  std::vector<std::uint8_t> from;
  for (int exponent = 0; exponent <= 255; ++exponent) {
    for (std::uint32_t fraction : {0u, 1u, 0x2A5A5Au, 0x7FFFFFu}) {
      for (std::uint8_t sign : {0, 0x80}) {
        from.insert(from.end(), {std::uint8_t(fraction), std::uint8_t(fraction >> 8),
                                 std::uint8_t(((fraction >> 16) & 0x7F) | sign), std::uint8_t(exponent)});
      }
    }
  }
  std::size_t count = from.size() / 4;
  // The 0xEE fill makes a single that the copy leaves out differ from the expected bytes.
  std::vector<std::uint8_t> copied(from.size(), 0xEE), expected(from.size());
  copyMbfSingles(from.data(), copied.data(), count);
  for (std::size_t i = 0; i < count; ++i) encodeMbfSingle(decodeMbfSingle(&from[4 * i]), &expected[4 * i]);
  EXPECT_EQ(copied, expected);
  std::uint8_t three[12];
  // Each exponent byte has 8 singles, 4 fractions by 2 signs, so exponent 2 ends at 2 * 8 + 7 =
  // 23. That one must come out as four zero bytes, the next two unchanged.
  copyMbfSingles<3>(&from[4 * 23], three);  // the last with exponent byte 2, then two with 3
  EXPECT_TRUE(std::equal(three, three + 12, &expected[4 * 23]));
}

TEST(Fixed16, LittleEndianTwosComplement) {
  std::uint8_t bytes[2];
  encodeFixed16(-2, bytes);
  EXPECT_EQ(bytes[0], 0xFE);
  EXPECT_EQ(bytes[1], 0xFF);
  encodeFixed16(0x1234, bytes);
  EXPECT_EQ(bytes[0], 0x34);
  EXPECT_EQ(bytes[1], 0x12);
  // Low byte first, this is 0x8000, where only the sign bit is set.
  const std::uint8_t smallest[2] = {0x00, 0x80};
  EXPECT_EQ(decodeFixed16(smallest), -32768);
}

}  // namespace
}  // namespace kestrel
