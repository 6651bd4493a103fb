/*
 * Writes what a finished survey of a data base holds, either as labelled lines and tables or as
 * one JSON object. Both forms take their figures from the same helpers and the same class table,
 * so a change there shows in both; numbers then go through messageNumber for people and through
 * number for scripts. The survey is only read, and the one file opened here is the spatial
 * reference file, which is read afresh on each call.
 */
#include "cli/info_tool.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "database/coordinate_file_format.h"
#include "survey/printable_title.h"
#include "errors/message_number.h"

namespace kestrel::cli {

using namespace kestrel::survey;

namespace {

// Keys in the order written; singles in the fewest digits that read back as
// the same single.
using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

// Whole numbers as JSON integers, others as singles.
Json number(float value) {
  // 5.0 becomes 5 and 2.5 stays 2.5. The bound keeps the cast well inside the range of int64; an
  // infinity fails it and a NaN fails the equality, so both go on as floats, which the JSON
  // library writes as null.
  if (value == std::floor(value) && std::fabs(value) < 9e15f) return Json(static_cast<std::int64_t>(value));
  return Json(value);
}

// Two names for one class: `text` may hold blanks, while `key` becomes a JSON member that scripts
// look up, so changing a key breaks them.
struct ClassName {
  CodeClass kind;
  const char* text;  // for people
  const char* key;   // for scripts
};
// The order of rows is the order of output in both forms.
constexpr ClassName kClassNames[] = {
    {CodeClass::kLine, "line", "line"},
    {CodeClass::kSinglePosition, "single position", "singlePosition"},
    {CodeClass::kMultiPosition, "position set", "multiPosition"},
    {CodeClass::kPolygon, "polygon", "polygon"},
    {CodeClass::kText, "text", "text"},
    {CodeClass::kNone, "no class", "none"},
};

const ClassTally& tallyOf(const survey::Survey& survey, CodeClass kind) {
  return survey.classes[static_cast<std::size_t>(kind)];
}

// The header holds the last record in use, so 120 there gives 121 here.
float firstFreeRecord(const survey::Survey& survey) { return survey.head.header.lastUsedRecord + 1.0f; }

std::string point(Position p) {
  std::string text = "(";
  text += messageNumber(p.x);
  text += ", ";
  text += messageNumber(p.y);
  text += ')';
  return text;
}

// Tells three states apart: no size means no file, a size without a count means a file too short,
// and a count is followed by whether the content is as the node builder would write it.
std::string nodeText(const survey::Survey& survey) {
  const NodeFileState& nodes = survey.nodes;
  if (!nodes.bytes) return "no node file";
  if (!nodes.nodeCount) return "node file too short to hold a node count";
  return messageNumber(*nodes.nodeCount) + (nodes.asBuilt ? ", as the node builder would write them"
                                                        : ", not what the node builder would write (see kestrel check)");
}

// The spatial reference file beside the data base, when there is one: its
// well-known text, and the name that text gives first (PROJCS["name", ...]).
struct SpatialReferenceFile {
  // Stays false when the file was named but could not be opened; `wkt` and `name` are then empty.
  bool readable = false;
  std::string wkt;
  std::string name;
};

// No path gives nullopt, while a path that cannot be opened gives a value with `readable` false,
// so callers can tell the two apart.
std::optional<SpatialReferenceFile> spatialReferenceOf(const DataBasePaths& paths) {
  if (paths.projection.empty()) return std::nullopt;
  SpatialReferenceFile file;
  std::ifstream in(paths.projection, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // A failed open sets the stream's fail state but not its end-of-file bit, so the result is
  // false. An empty file opens well and counts as readable, with no text and no name.
  file.readable = bool(in) || in.eof();
  file.wkt = text.str();
  while (!file.wkt.empty() && std::isspace(static_cast<unsigned char>(file.wkt.back()))) file.wkt.pop_back();
  // In PROJCS["Local", ...] the bracket is at 6, the opening quote at 7 and the closing one at 13,
  // so the name is the 5 characters from 8. Without a bracket the next search starts at npos and
  // finds nothing, and the name stays empty.
  std::size_t open = file.wkt.find('[');
  std::size_t quote = file.wkt.find_first_not_of(" \t\r\n", open == std::string::npos ? open : open + 1);
  if (quote != std::string::npos && file.wkt[quote] == '"') {
    std::size_t end = file.wkt.find('"', quote + 1);
    if (end != std::string::npos) file.name = file.wkt.substr(quote + 1, end - quote - 1);
  }
  return file;
}

std::string spatialReferenceText(const DataBasePaths& paths) {
  std::optional<SpatialReferenceFile> file = spatialReferenceOf(paths);
  if (!file) return "none";
  if (!file->readable) return paths.projection + " cannot be read";
  return (file->name.empty() ? std::string("unnamed") : printableTitle(file->name)) + " (" + paths.projection + ")";
}

}  // namespace

void printInfo(std::ostream& out, const DataBasePaths& paths, const survey::Survey& survey) {
  const DataBaseHead& head = survey.head;
  // The longest labels have 18 characters, so a width of 19 leaves a blank after them. The width
  // applies to the label alone, as setw is spent on the next item written.
  auto line = [&out](const char* label, const std::string& text) {
    out << std::left << std::setw(19) << label << text << '\n';
  };
  line("data base:", paths.name);
  std::string title = "\"";
  title += printableTitle(head.title);
  title += '"';
  line("title:", title);
  std::string corners;
  for (Position corner : head.corners) {
    if (!corners.empty()) corners += ' ';
    corners += point(corner);
  }
  line("corners:", corners);
  line("entries:", messageNumber(head.header.entryCount));
  line("first free record:", messageNumber(firstFreeRecord(survey)));
  std::string nodeBytes = survey.nodes.bytes ? messageNumber(double(*survey.nodes.bytes)) + " bytes" : "missing";
  line("files:", paths.index + " " + messageNumber(double(survey.index.bytes())) + " bytes, " + paths.coordinates +
                     " " + messageNumber(double(survey.coordinates.bytes())) + " bytes, " + paths.nodes + " " +
                     nodeBytes);
  // An empty extent has no bounds worth printing, so words take their place.
  const Extent& e = survey.extent;
  line("extent:", e.empty() ? "no positions"
                            : "x " + messageNumber(e.minX) + " to " + messageNumber(e.maxX) + ", y " +
                                  messageNumber(e.minY) + " to " + messageNumber(e.maxY));
  // The line appears only when there is damage; the JSON form gives the count even at 0.
  if (survey.damagedEntries > 0) {
    line("damaged:", messageNumber(double(survey.damagedEntries)) +
                         (survey.damagedEntries == 1 ? " entry" : " entries") +
                         " whose records are not read (see kestrel check)");
  }
  line("nodes:", nodeText(survey));
  line("spatial reference:", spatialReferenceText(paths));

  // The widths 17, 10 and 11 are repeated in the loop below and must change together with it.
  out << '\n' << std::left << std::setw(17) << "class" << std::right << std::setw(10) << "entries" << std::setw(11)
      << "positions" << '\n';
  for (const ClassName& name : kClassNames) {
    const ClassTally& tally = tallyOf(survey, name.kind);
    out << std::left << std::setw(17) << name.text << std::right << std::setw(10) << tally.entries << std::setw(11)
        << tally.positions << '\n';
  }
  // Returns before the heading, so no empty list is announced.
  if (survey.commonCodes.empty()) return;
  out << "\nmost common codes:\n";
  for (const CodeTally& code : survey.commonCodes) {
    out << std::right << std::setw(8) << messageNumber(code.code) << std::setw(10) << code.entries
        << (code.entries == 1 ? " entry\n" : " entries\n");
  }
}

void printInfoJson(std::ostream& out, const DataBasePaths& paths, const survey::Survey& survey) {
  const DataBaseHead& head = survey.head;
  Json json;
  // The object is an ordered map, so members come out in the order of these assignments.
  json["name"] = paths.name;
  json["title"] = printableTitle(head.title);
  json["corners"] = Json::array();
  for (Position corner : head.corners) json["corners"].push_back(Json::array({number(corner.x), number(corner.y)}));
  json["entryCount"] = number(head.header.entryCount);
  json["firstFreeRecord"] = number(firstFreeRecord(survey));
  // The library reads a braced list of pairs that begin with strings as an object. A missing node
  // file keeps its path but has null for its bytes.
  json["files"] = {
      {"index", {{"path", paths.index}, {"bytes", survey.index.bytes()}}},
      {"coordinates", {{"path", paths.coordinates}, {"bytes", survey.coordinates.bytes()}}},
      {"nodes", {{"path", paths.nodes}, {"bytes", survey.nodes.bytes ? Json(*survey.nodes.bytes) : Json()}}},
  };
  for (const ClassName& name : kClassNames) {
    const ClassTally& tally = tallyOf(survey, name.kind);
    json["classes"][name.key] = {{"entries", tally.entries}, {"positions", tally.positions}};
  }
  // Set to an array first, so a survey with no codes gives [] and not null.
  json["commonCodes"] = Json::array();
  for (const CodeTally& code : survey.commonCodes) {
    json["commonCodes"].push_back({{"code", number(code.code)}, {"entries", code.entries}});
  }
  const Extent& e = survey.extent;
  // Null when there are no positions, so a script cannot take unused bounds for real ones.
  json["extent"] = e.empty() ? Json() : Json{{"minX", number(e.minX)}, {"minY", number(e.minY)},
                                                {"maxX", number(e.maxX)}, {"maxY", number(e.maxY)}};
  json["damagedEntries"] = survey.damagedEntries;
  const NodeFileState& nodes = survey.nodes;
  // The count is null both for no node file and for one too short; files.nodes.bytes, null only
  // for the first, tells which.
  json["nodes"] = {{"count", nodes.nodeCount ? Json(*nodes.nodeCount) : Json()}, {"asBuilt", nodes.asBuilt}};
  // A missing file and an unreadable one both give null here, where the text form names the
  // unreadable one. The name is written as found, without printableTitle.
  std::optional<SpatialReferenceFile> reference = spatialReferenceOf(paths);
  json["spatialReference"] = reference && reference->readable
                                 ? Json{{"path", paths.projection}, {"name", reference->name}, {"wkt", reference->wkt}}
                                 : Json();
  out << json.dump(2) << '\n';
}

}  // namespace kestrel::cli
