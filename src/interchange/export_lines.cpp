#include "interchange/export_lines.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/entry_copier.h"
#include "database/index_file_format.h"
#include "files/random_file.h"
#include "files/windowed_reads.h"
#include "interchange/interchange_format.h"

namespace kestrel {

namespace {

// Collects printed lines and the length of each before its line end.
class LineCollector : public PrintTarget {
 public:
  // Plain lines go into the same text without passing through here; that works because column and
  // length are back at their start after each line end.
  explicit LineCollector(ExportLines& lines) : lines_(lines) {}
  void put(std::string_view text) override {
    lines_.text.append(text);
    column_ += static_cast<int>(text.size());
    lineLength_ += text.size();
  }
  void lineEnd() override {
    lines_.text.append("\r\n");
    lines_.textLengths.push_back(static_cast<std::uint16_t>(lineLength_));
    lineLength_ = 0;
    column_ = 1;
  }
  int column() const override { return column_; }

 private:
  ExportLines& lines_;
  std::size_t lineLength_ = 0;
  int column_ = 1;
};

// A digit field of `places` integer places and `decimals` decimals (0 or 3)
// for the values the files usually hold: below 2^23 in magnitude, rounded
// half away from zero from the exact value, written right-aligned with a
// zero integer part shown as "0" and the sign before the first digit. False
// where the value needs the "%" form or a wider rounding; the field's text
// is then left to the format-string printing.
template <int Places, int Decimals>
bool putPlainField(char* at, float value) {
  constexpr std::uint64_t kUnit = Decimals == 3 ? 1000 : 1;
  constexpr int kWidth = Decimals == 3 ? Places + 1 + Decimals : Places;
  // Negative zero counts as not negative and prints as "0", while -0.3 in a whole-number field
  // keeps its sign and prints as "-0".
  bool negative = value < 0;
  std::uint32_t bits = std::bit_cast<std::uint32_t>(value) & 0x7FFFFFFFu;
  std::uint32_t biased = bits >> 23;
  // The magnitude is exactly significand times 2 to the power of exponent; subnormal values have
  // no implicit leading bit.
  std::uint32_t significand = biased == 0 ? bits & 0x7FFFFFu : (bits & 0x7FFFFFu) | 0x800000u;
  int exponent = biased == 0 ? -149 : int(biased) - 150;
  // Magnitudes from 2^23 up end here, and so do infinities and NaN, whose exponent bits are all
  // set.
  if (exponent >= 0) return false;
  std::uint64_t scaled = std::uint64_t(significand) * kUnit;
  int shift = -exponent;
  std::uint64_t rounded = 0;
  // scaled stays below 2^34, so a shift of 62 or more would round to zero anyway, and shifting a
  // 64-bit value by 64 or more is undefined.
  if (shift < 62) {
    rounded = scaled >> shift;
    // The remainder is compared with half a unit: 2.5 in a whole-number field has shift 22,
    // quotient 2 and remainder 2^21, which is exactly half, so it becomes 3.
    if (scaled - (rounded << shift) >= (std::uint64_t{1} << (shift - 1))) ++rounded;
  }
  std::uint64_t whole = rounded / kUnit;
  std::uint64_t limit = 1;
  // The sign uses up one integer place: with three places, 999.999 and -99.999 fit but -100 does
  // not. The test follows the rounding, so a value that rounds up to 1000.000 is refused as well.
  for (int i = 0; i < Places - (negative ? 1 : 0); ++i) limit *= 10;
  if (whole >= limit) return false;
  char* end = at + kWidth;
  char* p = end;
  if constexpr (Decimals == 3) {
    std::uint64_t fraction = rounded % kUnit;
    for (int i = 0; i < 3; ++i, fraction /= 10) *--p = static_cast<char>('0' + fraction % 10);
    *--p = '.';
  }
  // Runs at least once, so that 0.5 prints as "0.500" and not ".500".
  do {
    *--p = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  if (negative) *--p = '-';
  while (p > at) *--p = ' ';
  return true;
}

// The entry line and the position line of the interchange file with plain
// fields, straight into the text; false, with nothing added, where a field
// needs the format-string printing.
bool putPlainEntryLine(ExportLines& lines, float k, std::int16_t count, float code, float valueA, float valueB) {
  // Fields of 6, 4, 4, 6 and 6 places with one blank between them make 30 characters. The columns
  // must agree with kEntryLineFormat, which prints the line when a value is refused here. The line
  // is built aside, so a refusal halfway leaves the text untouched.
  char line[30];
  std::fill(line, line + sizeof line, ' ');
  if (!putPlainField<6, 0>(line, k) || !putPlainField<4, 0>(line + 7, float(count)) ||
      !putPlainField<4, 0>(line + 12, code) || !putPlainField<6, 0>(line + 17, valueA) ||
      !putPlainField<6, 0>(line + 24, valueB)) {
    return false;
  }
  lines.text.append(line, sizeof line);
  lines.text.append("\r\n");
  lines.textLengths.push_back(sizeof line);
  return true;
}

bool putPlainPositionLine(ExportLines& lines, Position p) {
  // 15 blanks, x in 7 characters, 3 blanks and y in 7 make 32, in step with kPositionLineFormat.
  char line[32];
  std::fill(line, line + sizeof line, ' ');
  if (!putPlainField<3, 3>(line + 15, p.x) || !putPlainField<3, 3>(line + 25, p.y)) return false;
  lines.text.append(line, sizeof line);
  lines.text.append("\r\n");
  lines.textLengths.push_back(sizeof line);
  return true;
}

}  // namespace

std::string plainFieldTextForTest(float value, bool position) {
  char text[8];
  bool plain = position ? putPlainField<3, 3>(text, value) : putPlainField<6, 0>(text, value);
  return plain ? std::string(text, position ? 7 : 6) : std::string();
}

std::uint64_t unfitNumbersIn(std::string_view lines) {
  return static_cast<std::uint64_t>(std::count(lines.begin(), lines.end(), '%'));
}

const ExportFormats& exportFormats() {
  // Runs on several threads may get here at once; the initialization of a local static happens
  // once, with the other threads waiting for it.
  static const ExportFormats parsed{parseFormat(kTitleLineFormat), parseFormat(kCornerLineFormat),
                                    parseFormat(kEntryLineFormat), parseFormat(kPositionLineFormat)};
  return parsed;
}

ExportLines formatExportLines(const BlockFileReads& entryFile, const BlockFileReads& positionFile,
                              std::uint32_t begin, std::uint32_t end, float code, std::size_t textLimit,
                              ExportLines room) {
  const ExportFormats& formats = exportFormats();
  ExportLines lines = std::move(room);
  lines.text.clear();
  lines.textLengths.clear();
  lines.entries = lines.positions = lines.unfitNumbers = 0;
  LineCollector target(lines);
  WindowedReads entries(entryFile, lines.entryWindow, kEntryWindow);
  WindowedReads positions(positionFile, lines.positionWindow, kPositionWindow);
  lines.end = begin;
  for (std::uint32_t k = begin; k < end && lines.text.size() <= textLimit; ++k) {
    const std::uint8_t* record = entries.at(std::uint64_t(k) * kIndexRecordSize, kIndexRecordSize);
    if (!record) return lines;
    float firstRecord = decodeMbfSingle(record + kFirstRecordOffset);
    float entryCode = decodeMbfSingle(record + kCodeOffset);
    if (firstRecord > 0 && (code < 0 || entryCode == code)) {
      float lastRecord = decodeMbfSingle(record + kLastRecordOffset);
      std::optional<std::int16_t> held = positionCountIfHeld({firstRecord, lastRecord});
      if (!held) return lines;
      std::int16_t count = *held;
      if (count > 0 && !consecutiveRecords(firstRecord, count)) return lines;
      float valueA = decodeMbfSingle(record + kValueAOffset);
      float valueB = decodeMbfSingle(record + kValueBOffset);
      const std::uint8_t* read = nullptr;
      if (count > 0) {
        read = positions.at(RandomFile::offsetOfRecord(static_cast<std::uint32_t>(firstRecord), kCoordinateRecordSize),
                            std::size_t(count) * kCoordinateRecordSize);
        if (!read) return lines;
      }
      if (!putPlainEntryLine(lines, float(k), count, entryCode, valueA, valueB)) {
        std::size_t from = lines.text.size();
        printFormatted(target, formats.entry, {float(k), count, entryCode, valueA, valueB});
        lines.unfitNumbers += unfitNumbersIn(std::string_view(lines.text).substr(from));
      }
      for (int j = 0; j < count; ++j, read += kCoordinateRecordSize) {
        Position p = decodePosition(read);
        if (!putPlainPositionLine(lines, p)) {
          std::size_t from = lines.text.size();
          printFormatted(target, formats.position, {p.x, p.y});
          lines.unfitNumbers += unfitNumbersIn(std::string_view(lines.text).substr(from));
        }
      }
      ++lines.entries;
      lines.positions += std::uint64_t(std::max<std::int16_t>(count, 0));
    }
    lines.end = k + 1;
  }
  return lines;
}

}  // namespace kestrel
