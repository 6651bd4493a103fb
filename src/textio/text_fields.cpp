#include "textio/text_fields.h"

#include "textio/number_rules.h"
#include "textio/run_error.h"

namespace kestrel {

namespace {

constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;
constexpr int kQuote = '"';

bool isLineEnd(int byte) { return byte == kCarriageReturn || byte == kLineFeed; }

// CR LF is one line end; a bare CR and a lone LF are one each.
void takeLineEnd(TextFile& file) {
  if (file.takeByte() == kCarriageReturn && file.peekByte() == kLineFeed) file.takeByte();
}

void skipBlanks(TextFile& file) {
  while (file.peekByte() == ' ') file.takeByte();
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

template <class Kind, class Convert>
Kind readNumberField(TextFile& file, Convert convert) {
  if (!beginField(file)) return Kind{};
  std::string text;
  for (int byte = file.peekByte(); byte >= 0 && byte != ' ' && byte != ',' && !isLineEnd(byte);
       byte = file.peekByte()) {
    text += static_cast<char>(file.takeByte());
  }
  endField(file);
  NumberScan number = scanNumber(text);
  if (number.error != 0) raiseError(number.error);
  Kind value{};
  if (int error = convert(number, value)) raiseError(error);
  return value;
}

std::string quotedString(TextFile& file) {
  file.takeByte();
  std::string value;
  for (int byte = file.takeByte(); byte >= 0 && byte != kQuote; byte = file.takeByte()) {
    value += static_cast<char>(byte);
  }
  return value;
}

std::string plainString(TextFile& file) {
  std::string value;
  for (int byte = file.peekByte(); byte >= 0 && byte != ',' && !isLineEnd(byte); byte = file.peekByte()) {
    value += static_cast<char>(file.takeByte());
  }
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
