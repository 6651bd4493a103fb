// What a command tells and how it ends: refused command lines and inputs
// with status 2, failed operations with 1 and the error's number and entry,
// the counts or one JSON object on standard output, warnings on standard
// error, several inputs at once with the worst status, and a progress bar
// only on a terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cli_fixtures.h"
#include "support/data_base_files.h"
#include "support/temp_dir.h"
#include "cli/line_sink.h"
#include "cli/progress_bar.h"
#include "cli/tool_entry.h"

namespace kestrel::cli::test {
namespace {

namespace fs = std::filesystem;

// A refused command line must show its own message, the usage of the command it was meant for and
// nothing on standard output.
TEST(CommandLine, RefusedCommandLinesGiveStatus2WithTheUsage) {
  kestrel::test::TempDir dir;
  makeSampleMap();
  // Each pair is a command line and a part of the message it must give. A, B and C of the fragment
  // case do not exist, yet the complaint is about the arguments, so these are judged before the
  // inputs are opened.
  const std::pair<const char*, const char*> cases[] = {
      {"select HARBOUR", "IN and OUT are required"},
      {"select HARBOUR OUT", "--codes LIST or --all is required"},
      {"select HARBOUR OUT --codes 10 --all", "--codes excludes --all"},
      {"select HARBOUR OUT --codes 0", "code 0 is not above 0"},
      {"select HARBOUR OUT --codes -1", "code -1 is not above 0"},
      {"select HARBOUR OUT --codes 10,x", "\"x\" is not a number"},
      {"export HARBOUR h.txt --codes 1E99", "\"1E99\": Overflow"},
      {"rotate HARBOUR OUT", "--degrees is required"},
      {"rotate HARBOUR OUT --degrees 4,5", "\"4,5\" is not a number"},
      {"rotate HARBOUR OUT --degrees 9 -j 2", "-j is for --out-dir"},
      {"trim HARBOUR OUT", "--border is required"},
      {"fragment A B C", "IN and OUT are required"},
      {"text t.txt", "--from is required"},
      {"text t.txt --from x --out-dir d", "OUT: At Most 1 required but received 2"},
      {"import a.txt OUT --out-dir d -j 0", "-j"},
  };
  for (const auto& [arguments, message] : cases) {
    ProgramRun run = runProgram(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_TRUE(contains(run.err, message)) << arguments << "\n" << run.err;
    // The text up to the first blank is the command, so "select HARBOUR OUT" must bring "Usage:
    // kestrel select".
    EXPECT_TRUE(contains(run.err, "Usage: kestrel " + std::string(arguments).substr(0, std::string(arguments).find(' '))))
        << arguments;
    EXPECT_EQ(run.out, "") << arguments;
  }
  // Two data bases of three files each and the two texts they were imported from make 8.
  // runProgram's own capture files are removed by then.
  EXPECT_EQ(filesIn(".").size(), 8u);  // nothing was written: the sample map's files alone
}

TEST(CommandLine, InputsThatCannotBeOpenedGiveStatus2NamingTheFile) {
  kestrel::test::TempDir dir;
  makeSampleMap();
  // A folder with the name of an index file is there but cannot be read as one, which must give
  // another error than a missing file.
  fs::create_directory("FOLDER.NDX");
  // This one exists so that the --append case fails on the missing none.txt and not on its source
  // of texts.
  kestrel::test::writeText("texts", "1 A\n");
  // A name without an extension is reported with .NDX added, while nowhere.ndx is reported as
  // typed. In the last case the input opens and it is the output's folder that is missing.
  const std::pair<const char*, const char*> cases[] = {
      {"select NOWHERE OUT --all", "kestrel select: cannot open NOWHERE.NDX: File not found\n"},
      {"select nowhere.ndx OUT --all", "kestrel select: cannot open nowhere.ndx: File not found\n"},
      {"trim HARBOUR OUT --border NOWHERE", "kestrel trim: cannot open NOWHERE.NDX: File not found\n"},
      {"rotate FOLDER OUT --degrees 1", "kestrel rotate: cannot open FOLDER.NDX: Path/File access error\n"},
      {"import none.txt OUT", "kestrel import: cannot open none.txt: File not found\n"},
      {"text t.txt --from none", "kestrel text: cannot open none: File not found\n"},
      {"text none.txt --from texts --append", "kestrel text: cannot open none.txt: File not found\n"},
      {"select HARBOUR no/such/OUT --all", "kestrel select: cannot write no/such/OUT.NDX: Path not found\n"},
  };
  for (const auto& [arguments, message] : cases) {
    ProgramRun run = runProgram(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    // Compared whole: one line and no usage, since the command line itself was in order.
    EXPECT_EQ(run.err, message) << arguments;
  }
  EXPECT_FALSE(fs::exists("OUT.NDX"));
}

TEST(CommandLine, AFailedOperationGivesStatus1WithTheErrorItsNumberAndTheEntry) {
  kestrel::test::TempDir dir;
  kestrel::test::TestDataBase damaged;
  // The first two entries are sound. The third holds 40000, past the 32767 of a signed 16-bit
  // integer, and is the entry the Overflow below must name.
  damaged.entries = {{10, {{1, 1}, {2, 2}}}, {10, {{3, 3}}}, {10, {}, 0, 0, true, 6, 40000}};
  kestrel::test::writeDataBase("DAMAGED", damaged);
  // The entry line announces 2 positions of code 10, but only one follows, so reading the second
  // runs past the end of the file.
  kestrel::test::writeText("cut.txt", "CUT\r\n0 0 1 0 1 1 0 1\r\n1 2 10 0 0\r\n1 1\r\n");
  const std::pair<const char*, const char*> cases[] = {
      {"rotate DAMAGED OUT --degrees 90", "kestrel rotate: DAMAGED -> OUT: Overflow (error 6), in input entry 3; "
                                          "OUT not written\n"},
      {"import cut.txt OUT", "kestrel import: cut.txt -> OUT: Input past end of file (error 62); OUT not written\n"},
  };
  for (const auto& [arguments, message] : cases) {
    ProgramRun run = runProgram(arguments);
    EXPECT_EQ(run.status, 1) << arguments;
    EXPECT_EQ(run.err, message) << arguments;
    EXPECT_EQ(run.out, "");
  }
  // Beside other inputs, the failure touches none of their outputs.
  makeSampleMap();
  fs::create_directory("out");
  // The failing input comes first and three may run at once, so the other two must finish whether
  // they start before or after the failure.
  ProgramRun several = runProgram("rotate DAMAGED HARBOUR BORDER --out-dir out -j 3 --degrees 90");
  EXPECT_EQ(several.status, 1);
  EXPECT_EQ(several.err, "kestrel rotate: DAMAGED -> out/DAMAGED: Overflow (error 6), in input entry 3; "
                         "out/DAMAGED not written\n");
  // Three files each for HARBOUR and BORDER, none for DAMAGED.
  EXPECT_EQ(filesIn("out").size(), 6u);
  // A failed run must also take away the temporary files it had begun.
  EXPECT_TRUE(hiddenFilesIn("out").empty());
}

TEST(CommandLine, CountsGoToStandardOutputAndWarningsToStandardErrorOneLineEach) {
  kestrel::test::TempDir dir;
  makeSampleMap();
  ProgramRun trim = runProgram("trim HARBOUR INSIDE --border BORDER");
  // The polygon left out is only a warning: the trim still succeeds with status 0.
  EXPECT_EQ(trim.status, 0);
  EXPECT_EQ(trim.out, "HARBOUR -> INSIDE: 6 entries of 11, 13 positions, 6 nodes\n");
  EXPECT_EQ(trim.err, "kestrel trim: HARBOUR: warning: entry 9: a polygon, not carried: CANNOT TRIM 400 POLYGONS\n");
  // On a second border the polygon is met again, and not warned of again.
  std::string border = kestrel::test::readText("border.txt");
  // Appends the border's only entry once more, found by the start of its entry line (number 1, 5
  // positions, code 400), so that TWICE holds the same border two times.
  kestrel::test::writeText("twice.txt", border + border.substr(border.find("     1    5  400")));
  ASSERT_EQ(runProgram("import twice.txt TWICE").status, 0);
  ProgramRun twice = runProgram("trim HARBOUR INSIDE2 --border TWICE");
  EXPECT_EQ(twice.status, 0);
  // The warning names the input and not the output, so the two runs must match to the letter
  // although one wrote INSIDE and the other INSIDE2.
  EXPECT_EQ(twice.err, trim.err);
  // The turned map serves the export below, where some of its numbers are too wide for their
  // fields.
  ASSERT_EQ(runProgram("rotate HARBOUR TURNED --degrees 180").status, 0);
  ProgramRun exported = runProgram("export TURNED t.txt --all");
  EXPECT_EQ(exported.out, "TURNED -> t.txt: 11 entries of 11, 31 positions\n");
  EXPECT_EQ(exported.err, "kestrel export: TURNED: warning: 9 numbers did not fit their fields and stand in the % "
                          "form in t.txt, which cannot be imported back\n");
  std::string text = kestrel::test::readText("t.txt");
  // The count starts after the first 10 bytes, the title of 8 characters with its CR and LF, so a
  // % in the title could not be taken for a number. It must agree with the 9 of the warning.
  EXPECT_EQ(std::count(text.begin() + 10, text.end(), '%'), 9);
  kestrel::test::writeText("texts", "1 A\n2 B\n+ C\n");
  // Three lines give 2 texts: the line that begins with + does not count as a text of its own.
  EXPECT_EQ(runProgram("text labels.txt --from texts").out, "labels.txt: 2 texts\n");
}

TEST(CommandLine, JsonGivesOneSummaryObject) {
  kestrel::test::TempDir dir;
  makeSampleMap();
  ProgramRun run = runProgram("trim HARBOUR INSIDE --border BORDER --json");
  ASSERT_EQ(run.status, 0);
  // The whole of standard output is parsed, so a counts line beside the object would make this
  // throw.
  nlohmann::json summary = nlohmann::json::parse(run.out);
  EXPECT_EQ(summary["command"], "trim");
  EXPECT_EQ(summary["input"], "HARBOUR");
  EXPECT_EQ(summary["output"], "INSIDE");
  EXPECT_EQ(summary["entriesRead"], 11);
  EXPECT_EQ(summary["entriesWritten"], 6);
  EXPECT_EQ(summary["positions"], 13);
  EXPECT_EQ(summary["nodes"], 6);
  EXPECT_EQ(summary["warnings"]["polygonNotTrimmed"], 1);
  // The time differs from run to run, so only its type is checked.
  EXPECT_TRUE(summary["seconds"].is_number());
  // A refusal is told as JSON on standard output too, so a script can read the status and error
  // number without parsing standard error.
  ProgramRun failed = runProgram("select NOWHERE OUT --all --json");
  nlohmann::json refusal = nlohmann::json::parse(failed.out);
  EXPECT_EQ(refusal["status"], 2);
  EXPECT_EQ(refusal["error"]["number"], 53);
  // The same words as on standard error, without the "kestrel select: " before them.
  EXPECT_EQ(refusal["error"]["message"], "cannot open NOWHERE.NDX: File not found");
}

TEST(CommandLine, SeveralInputsAreWrittenIntoTheFolderAndTheWorstStatusWins) {
  kestrel::test::TempDir dir;
  makeSampleMap();
  writeMadeUpDataBase("MADE", 500, 2);
  fs::create_directory("out");
  fs::create_directory("maps");
  // A copy in lower case and without a node file: its output must keep the lower case and is
  // expected with 0 nodes. It lands beside HARBOUR's output, which needs a file system that tells
  // the two cases apart.
  fs::copy_file("HARBOUR.NDX", "maps/harbour.ndx");
  fs::copy_file("HARBOUR.LSF", "maps/harbour.lsf");
  ProgramRun run = runProgram("rotate HARBOUR NOWHERE MADE maps/harbour.ndx BORDER --out-dir out -j 3 --degrees 45");
  // Four of the five inputs succeed, yet the missing one decides the status.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "kestrel rotate: cannot open NOWHERE.NDX: File not found\n");
  std::istringstream lines(run.out);
  // With three inputs at work at once the order of the lines is not fixed, so they are compared as
  // a set.
  std::set<std::string> told;
  for (std::string line; std::getline(lines, line);) told.insert(line);
  EXPECT_EQ(told, (std::set<std::string>{"HARBOUR -> out/HARBOUR: 11 entries of 11, 31 positions, 8 nodes",
                                         "MADE -> out/MADE: 500 entries of 500, 2034 positions, 368 nodes",
                                         "maps/harbour.ndx -> out/harbour.ndx: 11 entries of 11, 31 positions, 0 nodes",
                                         "BORDER -> out/BORDER: 1 entry of 1, 5 positions, 1 node"}));
  // Each data base is rotated again on its own, and the files must match byte for byte, so running
  // side by side may not change a result. ONE is used three times, hence --overwrite.
  for (const char* name : {"HARBOUR", "MADE", "BORDER"}) {
    ASSERT_EQ(runProgram(std::string("rotate ") + name + " ONE --degrees 45 --overwrite").status, 0);
    for (const char* extension : {".NDX", ".LSF", ".NOD"}) {
      EXPECT_EQ(kestrel::test::readText(std::string("out/") + name + extension),
                kestrel::test::readText(std::string("ONE") + extension))
          << name << extension;
    }
  }
  EXPECT_TRUE(fs::exists("out/harbour.lsf") && fs::exists("out/harbour.nod"));
  // The names of the texts follow the case of their inputs: HARBOUR gives HARBOUR.TXT and
  // harbour.ndx gives harbour.txt.
  ProgramRun exported = runProgram("export HARBOUR maps/harbour.ndx --out-dir out --all");
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_TRUE(fs::exists("out/HARBOUR.TXT") && fs::exists("out/harbour.txt"));
  // maps already holds harbour.ndx from the copy above and there is no --overwrite, so the second
  // import is refused while the first goes through.
  ProgramRun imported = runProgram("import out/HARBOUR.TXT out/harbour.txt --out-dir maps -j 2 --json");
  nlohmann::json summary = nlohmann::json::parse(imported.out);
  EXPECT_EQ(summary["status"], 2);  // maps/harbour.ndx exists
  // The results stand in the order of the inputs, although two are imported at once.
  EXPECT_EQ(summary["results"][0]["output"], "maps/HARBOUR.NDX");
  EXPECT_EQ(summary["results"][0]["status"], 0);
  EXPECT_EQ(summary["results"][1]["output"], "maps/harbour.ndx");
  EXPECT_EQ(summary["results"][1]["status"], 2);
  // The import just above made maps/HARBOUR. Only the last part of a name goes into the output
  // folder, so both inputs would become out/HARBOUR, and the run is refused.
  EXPECT_EQ(runProgram("select HARBOUR maps/HARBOUR --out-dir out --all").err,
            "kestrel select: two inputs would both be written to out/HARBOUR\n");
}

TEST(CommandLine, AProgressBarIsDrawnOnlyOnATerminal) {
  kestrel::test::TempDir dir;
  writeMadeUpDataBase("MADE", 200000, 4);
  for (bool terminal : {false, true}) {
    std::ostringstream out, err;
    // Each round writes a name of its own, so the second does not meet the files of the first.
    int status = runTool({"kestrel", "rotate", "MADE", terminal ? "T1" : "T2", "--degrees", "10"}, out, err,
                                terminal);
    EXPECT_EQ(status, 0);
    // Comparing with `terminal` tests both ways at once: the bar must be there on a terminal and
    // absent elsewhere.
    EXPECT_EQ(contains(err.str(), "\rrotate MADE ["), terminal) << err.str();
    EXPECT_EQ(contains(err.str(), "entries"), terminal) << err.str();
  }
}

// The tools' work comes in stages, each counted in its own units: a new
// stage is drawn at once, though the last drawing was a moment ago.
TEST(CommandLine, AProgressBarShowsEachStageInItsOwnUnits) {
  std::ostringstream shown;
  {
    // The sink is declared before the bar that points to it, so the bar is destroyed first, while
    // its sink is still there. The text is read only after both are gone.
    LineSink terminal(shown, true);
    ProgressBar bar(&terminal, "draw J", "");
    bar.update("entries read", 5, 10);
    // Comes right after the first drawing and in the same stage, so it is left out; the next
    // update is drawn because its stage is new.
    bar.update("entries read", 6, 10);
    bar.update("tiles drawn", 1, 4);
  }
  EXPECT_TRUE(contains(shown.str(), "5/10 entries read")) << shown.str();
  EXPECT_FALSE(contains(shown.str(), "6/10")) << shown.str();
  EXPECT_TRUE(contains(shown.str(), "1/4 tiles drawn")) << shown.str();
  // What is written last, once the bar is gone, leaves the cursor at the start of the line.
  EXPECT_TRUE(shown.str().ends_with("\r")) << shown.str();
}

// The counts of several runs go out on the terminal the bar is drawn on:
// the bar is taken away before each line, not run into.
TEST(CommandLine, ALineBesideTheBarStartsWhereTheBarWasTakenAway) {
  std::ostringstream shown;
  {
    LineSink terminal(shown, true);
    ProgressBar bar(&terminal, "select", "data bases");
    // Without a stage name the counts take the unit given to the constructor, as in "1/6 data
    // bases".
    bar.update(1, 6);
    // The line goes to the same stream the bar is drawn on, as when both outputs are one terminal.
    bar.putLine(shown, "H2 -> out/H2: 11 entries");
  }
  std::string text = shown.str();
  std::size_t line = text.find("H2 -> out/H2");
  // The checks below cut the text at this place, so they make sense only if the line was found.
  ASSERT_NE(line, std::string::npos) << text;
  EXPECT_TRUE(contains(text.substr(0, line), "1/6 data bases")) << text;
  EXPECT_EQ(text[line - 1], '\r') << text;  // the bar wiped and the line started afresh
  EXPECT_TRUE(contains(text, "H2 -> out/H2: 11 entries\n")) << text;
}

}  // namespace
// The spatial reference beside a data base goes with its positions: select,
// trim and fragment carry it, export writes it beside the text and import
// takes it from there; rotate, whose positions no longer mean what it said,
// leaves none, and none is left from an earlier output of the same name.
TEST(CommandLine, TheSpatialReferenceGoesWhereThePositionsKeepTheirMeaning) {
  kestrel::test::TempDir dir;
  makeSampleMap();
  const std::string wkt = "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\"]]";
  // Only HARBOUR gets a reference. BORDER has none, so what the trim carries comes from its input
  // and not from its border.
  kestrel::test::writeText("HARBOUR.PRJ", wkt);
  // Stands for an earlier output of the same name: the rotation must remove it, not merely write
  // none.
  kestrel::test::writeText("TURNED.PRJ", "stale");
  // The export must come before the import, which reads map.txt and the map.PRJ beside it.
  for (const char* command : {"select HARBOUR ROADS --codes 10,20", "trim HARBOUR INSIDE --border BORDER",
                              "fragment HARBOUR PIECES", "export HARBOUR map.txt --all", "import map.txt BACK",
                              "rotate HARBOUR TURNED --degrees 90 --overwrite"}) {
    ProgramRun run = runProgram(command);
    ASSERT_EQ(run.status, 0) << command << run.err;
  }
  for (const char* carried : {"ROADS.PRJ", "INSIDE.PRJ", "PIECES.PRJ", "map.PRJ", "BACK.PRJ"}) {
    EXPECT_EQ(kestrel::test::readText(carried), wkt) << carried;
  }
  EXPECT_FALSE(std::filesystem::exists("TURNED.PRJ"));

  // A spatial reference that cannot be written beside an output put in place
  // already fails the run, which says the output is there.
  std::filesystem::create_directory("BLOCKED.PRJ");
  ProgramRun blocked = runProgram("select HARBOUR BLOCKED --all");
  // The status is that of a failed operation and not of a refused input, because the failure comes
  // after the output is in place.
  EXPECT_EQ(blocked.status, 1);
  EXPECT_EQ(blocked.err, "kestrel select: HARBOUR -> BLOCKED: BLOCKED.PRJ: not a regular file (a folder, a FIFO, "
                         "a device or a socket) (error 75); BLOCKED written without its spatial reference\n");
  EXPECT_TRUE(std::filesystem::exists("BLOCKED.NDX"));
}

}  // namespace kestrel::cli::test
