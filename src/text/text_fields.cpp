#include "text/text_fields.h"

#include <cstdint>
#include <string_view>

#include "errors/run_error.h"
#include "text/number_rules.h"

namespace kestrel {

namespace {

constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;
constexpr char kQuote = '"';

bool isLineEnd(int byte) { return byte == kCarriageReturn || byte == kLineFeed; }
// Passed to takeUntil as objects, so the scan inlines them.
constexpr auto endsNumber = [](char c) { return c == ' ' || c == ',' || isLineEnd(c); };
constexpr auto endsPlainString = [](char c) { return c == ',' || isLineEnd(c); };

// CR LF is one line end; a bare CR and a lone LF are one each.
void takeLineEnd(TextFile& file) {
  if (file.takeByte() == kCarriageReturn && file.peekByte() == kLineFeed) file.takeByte();
}

// Takes bytes up to the first one for which `stop` is true (or the end of the
// file) and returns them. Bytes that lie wholly in the read buffer are viewed
// there, valid until the next byte is read; a run across a refill is gathered
// in `spill`.
template <class Stop>
std::string_view takeUntil(TextFile& file, Stop stop, std::string& spill) {
  std::string_view bytes = file.buffered();
  std::size_t i = 0;
  while (i < bytes.size() && !stop(bytes[i])) ++i;
  file.skipBytes(i);
  if (i < bytes.size() || bytes.empty()) return bytes.substr(0, i);
  spill.assign(bytes);
  for (bytes = file.buffered(); !bytes.empty(); bytes = file.buffered()) {
    i = 0;
    while (i < bytes.size() && !stop(bytes[i])) ++i;
    spill.append(bytes.substr(0, i));
    file.skipBytes(i);
    if (i < bytes.size()) break;
  }
  return spill;
}

void skipBlanks(TextFile& file) {
  for (std::string_view bytes = file.buffered(); !bytes.empty(); bytes = file.buffered()) {
    std::size_t i = 0;
    while (i < bytes.size() && bytes[i] == ' ') ++i;
    file.skipBytes(i);
    if (i < bytes.size()) return;
  }
}

// False for an empty field: the line end that stood first has been taken.
bool beginField(TextFile& file) {
  skipBlanks(file);
  if (file.atEnd()) raiseError(kInputPastEndOfFile);
  if (!isLineEnd(file.peekByte())) return true;
  takeLineEnd(file);
  return false;
}

// One comma or one line end after the field goes with it; anything else
// stays for the next field.
void endField(TextFile& file) {
  skipBlanks(file);
  int byte = file.peekByte();
  if (byte == ',') {
    file.takeByte();
  } else if (isLineEnd(byte)) {
    takeLineEnd(file);
  }
}

constexpr int kLongestPlainNumber = 10;

}  // namespace

std::size_t scanPlainField(std::string_view bytes, PlainField& number) {
  number = PlainField{};
  std::size_t size = bytes.size();
  std::size_t i = 0;
  while (i < size && bytes[i] == ' ') ++i;
  if (i < size && (bytes[i] == '+' || bytes[i] == '-')) ++i;
  std::size_t start = i;
  number.negative = start > 0 && bytes[start - 1] == '-';
  bool seenPoint = false;
  for (; i < size && !endsNumber(bytes[i]); ++i) {
    unsigned digit = static_cast<unsigned char>(bytes[i]) - unsigned('0');
    if (digit <= 9) {
      number.digits = number.digits * 10 + digit;
      if (seenPoint) ++number.decimals;
    } else if (bytes[i] == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      return 0;
    }
  }
  std::size_t length = i - start;
  if (length == 0 || length > kLongestPlainNumber || length == (seenPoint ? 1u : 0u)) return 0;
  while (i < size && bytes[i] == ' ') ++i;
  if (i == size) return 0;
  if (bytes[i] == ',' || bytes[i] == kLineFeed) {
    ++i;
  } else if (bytes[i] == kCarriageReturn) {
    if (++i == size) return 0;  // whether an LF follows is not known yet
    if (bytes[i] == kLineFeed) ++i;
  }
  return i;
}

namespace {

// The usual number field in one pass over the read buffer: blanks, a plain
// decimal, blanks and the comma or line end after it, all within the bytes
// already read. Takes them and gives the value; for anything else (an empty
// field, other number text, a field that runs past the buffer) takes
// nothing and returns false, and the general path reads the field.
template <class Kind>
bool takePlainNumber(TextFile& file, Kind& value) {
  PlainField number;
  std::size_t taken = scanPlainField(file.buffered(), number);
  if (taken == 0 || !plainFieldValue(number, value)) return false;
  file.skipBytes(taken);
  return true;
}

template <class Kind, class Convert>
Kind readNumberField(TextFile& file, Convert convert) {
  Kind value{};
  if (takePlainNumber(file, value)) return value;
  if (!beginField(file)) return Kind{};
  std::string spill;
  std::string_view text = takeUntil(file, endsNumber, spill);
  // The number is read before anything more is taken from the file, and the
  // end of the field is taken before a bad number ends the run.
  NumberScan number = scanNumber(text);
  endField(file);
  if (number.error != 0) raiseError(number.error);
  if (int error = convert(number, value)) raiseError(error);
  return value;
}

std::string quotedString(TextFile& file) {
  file.takeByte();
  std::string spill;
  std::string value(takeUntil(file, [](char c) { return c == kQuote; }, spill));
  file.takeByte();  // the closing quote, when the file has one
  return value;
}

std::string plainString(TextFile& file) {
  std::string spill;
  std::string value(takeUntil(file, endsPlainString, spill));
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

}  // namespace

template <>
std::string readField<std::string>(TextFile& file) {
  if (!beginField(file)) return {};
  std::string value = file.peekByte() == kQuote ? quotedString(file) : plainString(file);
  endField(file);
  return value;
}

template <>
std::int16_t readField<std::int16_t>(TextFile& file) {
  return readNumberField<std::int16_t>(file, convertToInteger16);
}

template <>
float readField<float>(TextFile& file) {
  return readNumberField<float>(file, convertToSingle);
}

bool atEnd(TextFile& file) { return file.atEnd(); }

}  // namespace kestrel
