// What a user chooses of a picture: each code in its own colour in every
// picture, the frame, the words of the text entries, the markers' size and
// their place under the lines; and polygon entries filled only where their
// ring is closed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <set>
#include <tuple>

#include "picture_fixtures.h"
#include "support/data_base_files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "cli_fixtures.h"
#include "picture/draw_picture.h"
#include "picture/mark_style.h"
#include "picture/picture_layout.h"

namespace kestrel::cli {

using namespace kestrel::picture;
namespace {

using test::contains;
using test::near;
using test::Png;
using test::rgb;
using test::runInProcess;
using test::shown;

// A sheet from (0, 0) to (100, 50) holding the entries.
void writeMap(const std::string& base, std::vector<kestrel::test::TestEntry> entries) {
  kestrel::test::TestDataBase db;
  db.corners = {{{0, 0}, {100, 0}, {100, 50}, {0, 50}}};
  db.entries = std::move(entries);
  kestrel::test::writeDataBase(base, db);
}

// The picture draw makes of a data base, `width` pixels wide (more
// arguments after), and where a position lands in it when it frames `frame`.
struct Drawn {
  Drawn(const std::string& base, const std::string& output, std::vector<std::string> more, const Box& frame,
        int width = 1000, std::optional<double> markerSize = std::nullopt)
      : status(draw(base, output, more, width)), layout(frame, width, markerSize), png(output) {}
  static int draw(const std::string& base, const std::string& output, std::vector<std::string> more, int width) {
    std::vector<std::string> arguments{"draw", base, output, "--width", std::to_string(width)};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return runInProcess(arguments).status;
  }
  test::Rgb at(double x, double y) const { return png.at(layout.pixelX(x), layout.pixelY(y)); }
  int status;
  PictureLayout layout;
  Png png;
};

TEST(DrawColours, ACodeTakesItsPlaceInThePaletteFromItsDigits) {
  const std::pair<float, std::size_t> cases[] = {
      {10, 0}, {20, 1}, {30, 2}, {120, 0}, {11, 5}, {19, 9}, {10.75f, 0}, {-10, 9}, {0, 11}, {410, 8}, {510, 7},
  };
  for (auto [code, place] : cases) EXPECT_EQ(paletteIndexOf(code), place) << code;
  EXPECT_LT(paletteIndexOf(1.7e38f), kPaletteColours);
  // The codes of a ten, the tens of a hundred, and the same ten of each
  // hundred differ from each other.
  auto distinct = [](auto code, int count) {
    std::set<std::size_t> places;
    for (int i = 0; i < count; ++i) places.insert(paletteIndexOf(code(i)));
    return places.size();
  };
  EXPECT_EQ(distinct([](int i) { return float(10 + i); }, 10), 10u);
  EXPECT_EQ(distinct([](int i) { return float(10 * (i + 1)); }, 9), 9u);
  EXPECT_EQ(distinct([](int i) { return float(100 * i + 10); }, 7), 7u);
}

TEST(DrawColours, ACodeHasItsColourWhateverElseIsDrawn) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  Box sheet{0, 0, 120, 90};
  Drawn all("HARBOUR", "all.png", {}, sheet);
  Drawn river("HARBOUR", "river.png", {"--codes", "30"}, sheet);
  // The river's middle, where the river (code 30) goes from (90, 30) to (100, 0).
  EXPECT_TRUE(near(all.at(95, 15), rgb(codeColour(30)))) << shown(all.at(95, 15));
  EXPECT_TRUE(near(river.at(95, 15), rgb(codeColour(30)))) << shown(river.at(95, 15));
}

TEST(DrawFrame, AnExtentIsTheSheetTheDataOrABox) {
  const std::pair<const char*, std::optional<Box>> cases[] = {
      {"1,2,3,4", Box{1, 2, 3, 4}},         {"3,4,1,2", Box{1, 2, 3, 4}}, {"-1e2,0.5,0,7", Box{-100, 0.5, 0, 7}},
      {"1,2,3", std::nullopt},              {"1,2,3,4,5", std::nullopt},  {"1,1,1,4", std::nullopt},
      {"nan,0,1,1", std::nullopt},          {" 1,2,3,4", std::nullopt},   {"1,2,3,4 ", std::nullopt},
      {"1;2;3;4", std::nullopt},            {"Sheet", std::nullopt},       {"", std::nullopt},
  };
  for (const auto& [text, box] : cases) {
    std::optional<FrameChoice> choice = frameChoiceOf(text);
    ASSERT_EQ(choice.has_value(), box.has_value()) << text;
    if (!box) continue;
    EXPECT_EQ(choice->kind, FrameKind::kBox);
    EXPECT_EQ(std::tuple(choice->box.minX, choice->box.minY, choice->box.maxX, choice->box.maxY),
              std::tuple(box->minX, box->minY, box->maxX, box->maxY))
        << text;
  }
  EXPECT_EQ(frameChoiceOf("sheet")->kind, FrameKind::kSheet);
  EXPECT_EQ(frameChoiceOf("data")->kind, FrameKind::kData);

  CornerPositions corners{{{0, 0}, {100, 0}, {100, 50}, {0, 50}}};
  Box positions{40, 20, 60, 20};  // no height: grown to a unit's
  Box data = chosenFrame(*frameChoiceOf("data"), corners, &positions);
  EXPECT_EQ(std::tuple(data.minX, data.minY, data.maxX, data.maxY), std::tuple(40.0, 19.5, 60.0, 20.5));
  Box sheet = chosenFrame(*frameChoiceOf("data"), corners, nullptr);
  EXPECT_EQ(std::tuple(sheet.minX, sheet.maxX, sheet.maxY), std::tuple(0.0, 100.0, 50.0));
}

TEST(DrawFrame, APartOfTheSheetFillsThePicture) {
  kestrel::test::TempDir dir;
  // A road across the middle of a small part of the sheet.
  writeMap("PART", {{10, {{40, 20}, {60, 20}}}, {10, {{40, 10}, {40, 30}}}});
  Drawn sheet("PART", "sheet.png", {}, {0, 0, 100, 50});
  Drawn data("PART", "data.png", {"--extent", "data"}, {40, 10, 60, 30});
  Drawn box("PART", "box.png", {"--extent", "45,15,55,25"}, {45, 15, 55, 25});
  const test::Rgb road = rgb(codeColour(10));
  for (const Drawn* picture : {&sheet, &data, &box}) {
    EXPECT_TRUE(near(picture->at(50, 20), road)) << shown(picture->at(50, 20));
    EXPECT_EQ(picture->at(50, 23), rgb(kBackground));
  }
  EXPECT_EQ(data.png.width(), 1000);
  EXPECT_GT(data.png.height(), 1000);  // the frame is square, with the bands above and below
  // Beyond the box nothing is drawn: the road's end at x 40 lies outside it.
  EXPECT_EQ(box.png.at(box.layout.pixelX(45) - 30, box.layout.pixelY(20)), rgb(kBackground));
}

// The tour's text file, written by menu choice 7.
void writeTourTexts() {
  kestrel::test::ScriptRun run = kestrel::test::runScript("7\nN\nlabels.txt\n1\nGULLPORT\n2\nOLD\nLIGHTHOUSE\n\n3\n8\n");
  ASSERT_EQ(run.status, 0) << run.errors;
}

// The words of a PDF picture, as pdftotext reads them.
std::string wordsOf(const std::string& pdf) {
  int status = -1;
  std::string words = test::commandOutput("pdftotext " + pdf + " - 2>&1", &status);
  EXPECT_EQ(status, 0) << words;
  return words;
}

TEST(DrawTexts, TextEntriesShowTheWordsOfTheirRecords) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  writeTourTexts();
  ASSERT_EQ(runInProcess({"draw", "HARBOUR", "words.pdf", "--texts", "labels.txt"}).status, 0);
  std::string words = wordsOf("words.pdf");
  EXPECT_TRUE(contains(words, "OLD\nLIGHTHOUSE")) << words;  // entry 11, text 2, in two lines
  EXPECT_TRUE(contains(words.substr(words.find("GULLPORT") + 1), "GULLPORT")) << words;  // the title and entry 10

  ASSERT_EQ(runInProcess({"draw", "HARBOUR", "numbers.pdf"}).status, 0);
  words = wordsOf("numbers.pdf");
  EXPECT_FALSE(contains(words, "LIGHTHOUSE")) << words;
  // An entry whose number has no record is labelled with its number.
  kestrel::test::writeText("one.txt", "   1,\"GULLPORT\"\r\n     \"EOT\"\r\n");
  ASSERT_EQ(runInProcess({"draw", "HARBOUR", "one.pdf", "--texts", "one.txt"}).status, 0);
  words = wordsOf("one.pdf");
  EXPECT_FALSE(contains(words, "LIGHTHOUSE")) << words;
  EXPECT_TRUE(contains(words, "\n2\n")) << words;
}

TEST(DrawTexts, WordsThatAreNotUtf8ShowAReplacementCharacter) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"LIGHTHOUSE", "LIGHTHOUSE"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x97\xBA", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x97\xBA"},  // UTF-8 kept
      {"caf\xE9", "caf" + kReplacement},                                                  // Latin-1
      {"A\x01\x7F\tB", "A" + kReplacement + kReplacement + kReplacement + "B"},            // control characters
      {"\xC0\xAF", kReplacement + kReplacement},                                           // an overlong slash
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},                         // a surrogate
      {"\xE2\x82", kReplacement + kReplacement},                                           // cut short
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(labelText(bytes), text) << bytes;
}

TEST(DrawTexts, ATextFileOfAnotherLayoutIsRefusedWithTheLineAtFault) {
  kestrel::test::TempDir dir;
  test::makeSampleMap();
  kestrel::test::writeText("bad.txt", "   1,\"GULLPORT\"\r\nGULLPORT\r\n     \"EOT\"\r\n");
  test::ProgramRun run = runInProcess({"draw", "HARBOUR", "bad.png", "--texts", "bad.txt"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "kestrel draw: bad.txt: line 2: damaged file: not a line of a text file for the 500 codes\n");
  EXPECT_FALSE(std::filesystem::exists("bad.png"));
}

TEST(DrawMarkers, MarkersLieUnderTheLinesAndTakeTheirSizeInMapUnits) {
  kestrel::test::TempDir dir;
  // A marker on a road and one on its own.
  writeMap("SPOTS", {{150, {{50, 20}}}, {10, {{10, 20}, {90, 20}}}, {150, {{30, 40}}}});
  const Box sheet{0, 0, 100, 50};
  const test::Rgb marker = rgb(codeColour(150)), road = rgb(codeColour(10));
  Drawn plain("SPOTS", "plain.png", {}, sheet);
  EXPECT_TRUE(near(plain.at(50, 20), road)) << shown(plain.at(50, 20));
  EXPECT_TRUE(near(plain.at(30, 40), marker)) << shown(plain.at(30, 40));
  // By default a marker is a 150th of the frame wide: 0.67 units here.
  EXPECT_EQ(plain.at(30, 40.6), rgb(kBackground));
  for (int width : {1000, 2000}) {
    std::string name = "big" + std::to_string(width) + ".png";
    Drawn big("SPOTS", name, {"--marker-size", "4"}, sheet, width, 4.0);
    EXPECT_TRUE(near(big.at(30, 41.5), marker)) << width << ": " << shown(big.at(30, 41.5));
    EXPECT_TRUE(near(big.at(31.5, 40), marker)) << width << ": " << shown(big.at(31.5, 40));
    EXPECT_EQ(big.at(30, 42.5), rgb(kBackground)) << width;
    EXPECT_TRUE(near(big.at(50, 20), road)) << width << ": " << shown(big.at(50, 20));
    EXPECT_TRUE(near(big.at(50, 21.5), marker)) << width << ": " << shown(big.at(50, 21.5));
  }
}

TEST(DrawAreas, OnlyClosedRingsAreFilledAndOpenPiecesAreOutlined) {
  kestrel::test::TempDir dir;
  writeMap("AREAS", {
                        {410, {{10, 10}, {40, 10}, {40, 40}, {10, 40}, {10, 10}}},  // a closed ring
                        {420, {{60, 10}, {90, 10}, {90, 40}, {60, 40}}},            // an open piece
                        {430, {{10, 45}, {40, 48}, {10, 45}}},                      // closed, two positions
                    });
  for (const char* output : {"areas.png", "areas-cairo.png"}) {
    DrawOptions options;
    options.dataBase = "AREAS";
    options.output = output;
    options.cairoMarks = std::string(output) == "areas-cairo.png";
    options.width = 2000;  // outlines of three pixels, their middles covered whole
    NoProgress none;
    drawDataBase(options, none);
    PictureLayout layout({0, 0, 100, 50}, options.width);
    Png png(output);
    auto at = [&](double x, double y) { return png.at(layout.pixelX(x), layout.pixelY(y)); };
    EXPECT_TRUE(near(at(25, 25), rgb(codeColour(410), kAreaOpacity))) << output << shown(at(25, 25));
    EXPECT_EQ(at(75, 25), rgb(kBackground)) << output;  // inside the open piece
    EXPECT_EQ(at(60, 25), rgb(kBackground)) << output;  // where a closing chord would run
    EXPECT_TRUE(near(at(75, 10), rgb(codeColour(420)))) << output << shown(at(75, 10));
    EXPECT_TRUE(near(at(25, 46.5), rgb(codeColour(430)))) << output << shown(at(25, 46.5));
  }
}

}  // namespace
}  // namespace kestrel::cli
