/*
 * Runs the command-line tool inside this process on fuzzed files in the current directory, and
 * gathers exit statuses and side effects for the caller to judge. One path splits the input into a
 * data base and runs info, check and draw on it; the other takes the input as a text file and
 * draws it with a fixed data base, built when it is absent. Both write their input files first,
 * keep a copy in memory and compare it with the disk after the runs.
 */
#include "tool_runs.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <nlohmann/json.hpp>

#include "data_base_split.h"
#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/index_file_format.h"
#include "support/size_limit.h"
#include "cli/tool_entry.h"

namespace kestrel::fuzz {

namespace {

using Bytes = std::vector<unsigned char>;



// A file that cannot be opened reads as no bytes, which the comparisons below see as a change from
// any input that had some.
Bytes readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Both streams are held in memory; a null pointer drops the text of that stream.
int run(const std::vector<std::string>& arguments, std::string* out = nullptr, std::string* err = nullptr) {
  std::ostringstream output, errors;
  int status = cli::runTool(arguments, output, errors, false);
  if (out) *out = output.str();
  if (err) *err = errors.str();
  return status;
}

// The entries draw says it left out ("kestrel draw: 3 damaged entries left out ..."), 0 for none.
std::uint64_t leftOutBy(const std::string& err) {
  const std::string start = "kestrel draw: ";
  if (!err.starts_with(start) || err.find("damaged") == std::string::npos) return 0;
  // The number stands right after the prefix, and stoull stops at the first character that is no
  // digit, so "3 damaged" gives 3.
  return std::stoull(err.substr(start.size()));
}

// TEXTS.NDX and TEXTS.LSF: 40 text entries of one position each, on a
// sheet from (0, 0) to (100, 100).
void writeTextEntries() {
  constexpr int kEntries = 40;
  // Record 0 of the index holds the counts, hence one record more than entries. The coordinate
  // file begins with a title record and four corners, so it has 5 + 40 = 45 records.
  Bytes index(kIndexRecordSize * (kEntries + 1)), coordinates(kCoordinateRecordSize * (5 + kEntries));
  auto single = [](Bytes& bytes, std::size_t offset, float value) { encodeMbfSingle(value, bytes.data() + offset); };
  single(index, kEntryCountOffset, kEntries);
  single(index, kLastUsedRecordOffset, 5 + kEntries);
  std::copy_n("TEXTS   ", kTitleLength, coordinates.begin());
  const float corners[4][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  for (int c = 0; c < 4; ++c) {
    single(coordinates, kCoordinateRecordSize * (1 + c) + kXOffset, corners[c][0]);
    single(coordinates, kCoordinateRecordSize * (1 + c) + kYOffset, corners[c][1]);
  }
  for (int k = 1; k <= kEntries; ++k) {
    // Offsets count records from 0 while the index names them from 1: the position of entry 1 lies
    // at record offset 5 and is stored as 6.
    std::size_t entry = kIndexRecordSize * std::size_t(k), position = kCoordinateRecordSize * std::size_t(4 + k);
    single(index, entry + kFirstRecordOffset, float(5 + k));
    single(index, entry + kLastRecordOffset, float(5 + k));
    single(index, entry + kCodeOffset, float(510 + k % 90));
    // The numbers are k - 1, except that entry 7 has 1.5 instead of 6 and entry 8 has -3 instead
    // of 7.
    single(index, entry + kValueAOffset, k == 7 ? 1.5f : k == 8 ? -3.0f : float(k - 1));
    // Eight columns 10 apart, in rows 20 apart: entry 10 lands at (25, 25).
    single(coordinates, position + kXOffset, float(10 * (k % 8) + 5));
    single(coordinates, position + kYOffset, float(20 * (k / 8) + 5));
  }
  writeFile("TEXTS.NDX", index);
  writeFile("TEXTS.LSF", coordinates);
}

}  // namespace

TextsRunOutcome runDrawWithTexts(std::span<const std::uint8_t> input) {
  const Bytes text(input.begin(), input.end());
  writeFile("IN.TXT", text);
  // Nothing here writes these files again, so later runs in the same directory reuse them; only
  // the index is looked for.
  if (!std::filesystem::exists("TEXTS.NDX")) writeTextEntries();
  TextsRunOutcome outcome;
  outcome.png = run({"kestrel", "draw", "TEXTS", "OUT.png", "--width", "200", "--texts", "IN.TXT"});
  outcome.pdf = run({"kestrel", "draw", "TEXTS", "OUT.pdf", "--width", "200", "--texts", "IN.TXT"});
  outcome.changedInput = readFile("IN.TXT") != text;
  return outcome;
}

// The -1 each status starts with passes none of these tests, so an outcome whose runs did not take
// place is not sound.
bool ToolRunOutcome::sound() const {
  return info == 0 && jsonParses && (check == 0 || check == 1) && (draw == 0 || draw == 2) && changedInputs.empty() &&
         readersAgree;
}

ToolRunOutcome runToolsOnDataBase(std::span<const std::uint8_t> input) {
  const std::string names[] = {"IN.NDX", "IN.LSF", "IN.NOD"};
  kestrel::fuzz::DataBaseParts split = kestrel::fuzz::splitDataBase(input);
  kestrel::fuzz::RunConditions conditions = kestrel::fuzz::runConditionsOf(input);
  const Bytes parts[] = {{split.index.begin(), split.index.end()},
                         {split.coordinates.begin(), split.coordinates.end()},
                         {split.nodes.begin(), split.nodes.end()}};
  int files = conditions.nodeFileLeftOut ? 2 : 3;
  for (int i = 0; i < files; ++i) writeFile(names[i], parts[i]);
  // An earlier run in this directory may have left its node file, which would then be taken as
  // part of this data base.
  if (conditions.nodeFileLeftOut) std::filesystem::remove(names[2]);
  std::filesystem::remove("OUT.png");

  ToolRunOutcome outcome;
  std::string json;
  outcome.info = run({"kestrel", "info", "IN", "--json"}, &json);
  // accept only tests the syntax and does not throw, so bad JSON becomes a result here and parse
  // below is reached with good JSON alone.
  outcome.jsonParses = nlohmann::json::accept(json);
  outcome.check = run({"kestrel", "check", "IN"});
  // The picture's writes fail part way where the conditions set a size limit.
  std::string drawn;
  kestrel::test::withSizeLimit(conditions.sizeLimit, [&] {
    outcome.draw = run({"kestrel", "draw", "IN", "OUT.png", "--width", "64"}, nullptr, &drawn);
  });
  // The counts are compared only when both are there; where draw refused, readersAgree keeps its
  // initial true.
  if (outcome.jsonParses && outcome.draw == 0) {
    outcome.readersAgree = nlohmann::json::parse(json)["damagedEntries"] == leftOutBy(drawn);
  }
  for (int i = 0; i < files; ++i) {
    if (readFile(names[i]) != parts[i]) outcome.changedInputs.push_back(names[i]);
  }
  // There are no bytes to compare for a file left out, so its mere presence counts as a change.
  if (conditions.nodeFileLeftOut && std::filesystem::exists(names[2])) outcome.changedInputs.push_back(names[2]);
  return outcome;
}

}  // namespace kestrel::fuzz
