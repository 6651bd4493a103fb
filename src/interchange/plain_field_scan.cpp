#include "interchange/plain_field_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "database/coding.h"
#include "text/text_fields.h"

namespace kestrel {

namespace {

constexpr std::size_t kLongestPlainNumber = 10;

// The first byte from `at` on, before `end`, that is not a blank. Eight
// bytes at a time where the text goes on that far: the fields of an
// interchange file stand in columns, so most of its bytes are blanks.
std::size_t skipBlanks(const char* text, std::size_t at, std::size_t end) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kBlanks = 0x2020202020202020u;
    while (at + 8 <= end) {
      std::uint64_t word;
      std::memcpy(&word, text + at, 8);
      if (std::uint64_t other = word ^ kBlanks) return at + std::size_t(std::countr_zero(other)) / 8;
      at += 8;
    }
  }
  while (at < end && text[at] == ' ') ++at;
  return at;
}

bool endsNumber(char c) { return c == ' ' || c == ',' || c == '\r' || c == '\n'; }

// What scanPlainField finds at the start of text[at, end): where the next
// field begins, or 0 when it finds none (a field takes at least two bytes,
// its number and what ends it, so 0 is never the next field's place).
std::size_t scanField(const char* text, std::size_t at, std::size_t end, PlainField& field) {
  std::size_t i = skipBlanks(text, at, end);
  field.negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) field.negative = text[i++] == '-';
  std::size_t start = i;
  std::uint64_t digits = 0;
  bool seenPoint = false;
  std::size_t point = 0;
  for (; i < end; ++i) {
    unsigned digit = static_cast<unsigned char>(text[i]) - unsigned('0');
    if (digit <= 9) {
      digits = digits * 10 + digit;
    } else if (text[i] == '.' && !seenPoint) {
      seenPoint = true;
      point = i;
    } else if (endsNumber(text[i])) {
      break;
    } else {
      return 0;
    }
  }
  std::size_t length = i - start;
  if (length == 0 || length > kLongestPlainNumber || length == (seenPoint ? 1u : 0u)) return 0;
  field.digits = digits;
  field.decimals = seenPoint ? static_cast<int>(i - point - 1) : 0;
  i = skipBlanks(text, i, end);
  if (i == end) return 0;
  if (text[i] == ',' || text[i] == '\n') return i + 1;
  if (text[i] == '\r') {
    if (++i == end) return 0;  // whether an LF follows is not known yet
    return text[i] == '\n' ? i + 1 : i;
  }
  return i;
}

}  // namespace

void scanPlainFields(std::string_view text, std::uint64_t begin, std::uint64_t end, PlainFieldRun& run) {
  const char* bytes = text.data();
  std::size_t room = run.wholes.size();
  // The buffers are filled through plain pointers: stores through a byte
  // pointer could change the vectors themselves, as far as the compiler
  // knows, and so would make it read them again for every field.
  std::uint8_t* singles = run.singles.data();
  std::int32_t* wholes = run.wholes.data();
  std::size_t count = 0;
  std::size_t at = static_cast<std::size_t>(begin);
  while (at < end) {
    if (count == room) {
      room = std::max<std::size_t>(4096, 2 * room);
      run.singles.resize(4 * room);
      run.wholes.resize(room);
      singles = run.singles.data();
      wholes = run.wholes.data();
    }
    PlainField field;
    std::size_t next = scanField(bytes, at, static_cast<std::size_t>(end), field);
    float single = 0;
    if (next == 0 || !plainFieldValue(field, single)) break;
    encodeMbfSingle(single, singles + 4 * count);
    std::int16_t whole = 0;
    wholes[count] = plainFieldValue(field, whole) ? whole : PlainFieldRun::kNotWhole;
    ++count;
    at = next;
  }
  run.count = count;
  run.stop = at;
}

std::uint64_t plainFieldStart(std::string_view text, std::uint64_t begin, std::uint64_t end, std::size_t field) {
  std::size_t at = static_cast<std::size_t>(begin);
  PlainField value;
  for (std::size_t k = 0; k < field; ++k) at = scanField(text.data(), at, static_cast<std::size_t>(end), value);
  return at;
}

}  // namespace kestrel
