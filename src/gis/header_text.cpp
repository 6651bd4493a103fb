/*
 * Turns titles, corners and single numbers into text and back. The three parse functions share
 * parseSingles, which splits and checks the whole text, and differ only in how many values they
 * accept: one, two or eight. One bad field spoils the whole text, so a caller gets a full result
 * or none. Parsed numbers pass through nearestStoredSingle, so they meet the same limit as any
 * double that is rounded there.
 */
#include "gis/header_text.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "database/coding.h"
#include "errors/message_number.h"

namespace kestrel::gis {

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

// The numbers of `text`, each read straight to the nearest single; none when
// any field is not a whole number text or lies outside what a file holds.
std::optional<std::vector<float>> parseSingles(std::string_view text) {
  std::vector<float> values;
  std::size_t at = 0;
  // Separators are skipped in runs, so "1, 2" and "1,,2" both give two values. Blank text gives an
  // empty list, which the callers turn away by its size.
  while (true) {
    while (at < text.size() && isSeparator(text[at])) ++at;
    if (at == text.size()) return values;
    std::size_t end = at;
    while (end < text.size() && !isSeparator(text[end])) ++end;
    std::string_view field = text.substr(at, end - at);
    // from_chars takes a leading minus but no plus. A field of "+" alone is empty after this and
    // fails below.
    if (field.front() == '+') field.remove_prefix(1);
    float value = 0;
    auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    // The pointer test refuses trailing characters: "12abc" reads as 12 but stops at the a.
    if (result.ec != std::errc() || result.ptr != field.data() + field.size()) return std::nullopt;
    // from_chars reads "inf" and "nan" without an error; this test refuses them.
    if (!nearestStoredSingle(value)) return std::nullopt;
    values.push_back(value);
    at = end;
  }
}

}  // namespace

std::string titleText(const DataBaseTitle& title) {
  // Cuts from the end only, so a zero byte between characters stays.
  std::size_t length = title.size();
  while (length > 0 && title[length - 1] == '\0') --length;
  return title.substr(0, length);
}

std::string cornerText(Position corner) { return messageNumber(corner.x) + " " + messageNumber(corner.y); }

std::optional<float> parseSingle(std::string_view text) {
  std::optional<std::vector<float>> values = parseSingles(text);
  if (!values || values->size() != 1) return std::nullopt;
  return (*values)[0];
}

std::optional<Position> parseCorner(std::string_view text) {
  std::optional<std::vector<float>> values = parseSingles(text);
  if (!values || values->size() != 2) return std::nullopt;
  return Position{(*values)[0], (*values)[1]};
}

std::optional<CornerPositions> parseCorners(std::string_view text) {
  std::optional<std::vector<float>> values = parseSingles(text);
  if (!values || values->size() != 8) return std::nullopt;
  CornerPositions corners;
  // Corner index 3, for example, takes values 6 and 7.
  for (std::size_t i = 0; i < corners.size(); ++i) corners[i] = {(*values)[2 * i], (*values)[2 * i + 1]};
  return corners;
}

std::optional<float> nearestStoredSingle(double value) {
  if (!(std::fabs(value) < 0x1p125)) return std::nullopt;  // NaN too
  auto single = static_cast<float>(value);  // to nearest, ties to even; may reach 2^125
  // A double just below 2^125 passes the first test and can still round up to it, so the rounded
  // single is tested again.
  if (mbfExponentOf(single) >= kMbfHugeExponent) return std::nullopt;
  return single;
}

}  // namespace kestrel::gis
