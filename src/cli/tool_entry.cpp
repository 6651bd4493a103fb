/*
 * Builds the command-line parser, has its options write straight into one Choices object, and runs
 * the tool that was named. Control goes from the argc/argv form of runTool to the vector form,
 * which registers the subcommands, parses, asks Commands first and then falls to runChosen. The
 * registration helpers must run before the parse, and the Choices they bind must outlive it, since
 * the parser keeps references to its fields. A refused command line, a RunError and exhausted
 * memory each end as a message and the status kToolFailed.
 */
#include "cli/tool_entry.h"

#include <unistd.h>

#include <cmath>
#include <iostream>
#include <new>
#include <sstream>

#include <CLI/CLI.hpp>

#include "cli/check_tool.h"
#include "cli/commands.h"
#include "picture/draw_picture.h"
#include "cli/info_tool.h"
#include "cli/line_sink.h"
#include "cli/progress_bar.h"
#include "database/data_base_files.h"
#include "database/data_base_paths.h"
#include "errors/run_error.h"
#include "picture/draw_picture.h"
#include "survey/survey.h"

namespace kestrel::cli {

using picture::DrawOptions;
using picture::drawDataBase;
using picture::frameChoiceOf;
using survey::Survey;
using survey::surveyDataBase;

namespace {

constexpr const char* kVersion = "kestrel 1.00";
constexpr const char* kNameHelp = "The data base: its base name as the menu takes it (HARBOUR), or its .NDX file";

// What the parser fills in. The name serves info and check alike, as one run names one tool; draw
// keeps its own data base name inside DrawOptions.
struct Choices {
  std::string name;
  bool json = false;
  DrawOptions draw;
};

void addInfo(CLI::App& app, Choices& choices) {
  CLI::App* info = app.add_subcommand("info", "What a data base holds: title, corners, counts, codes, extent, nodes");
  info->add_option("NAME", choices.name, kNameHelp)->required();
  info->add_flag("--json", choices.json, "Write one JSON object instead of text");
}

void addCheck(CLI::App& app, Choices& choices) {
  CLI::App* check = app.add_subcommand(
      "check", "Every structural fault of a data base, then the warnings. Exit status 0: no fault; 1: faults; "
               "2: the data base cannot be opened");
  check->add_option("NAME", choices.name, kNameHelp)->required();
}

void addDraw(CLI::App& app, Choices& choices) {
  DrawOptions& draw = choices.draw;
  CLI::App* command = app.add_subcommand("draw", "A picture of a data base: PNG, SVG or PDF by the OUTPUT's extension");
  command->add_option("NAME", draw.dataBase, kNameHelp)->required();
  command->add_option("OUTPUT", draw.output, "The picture to write: a .png, .svg or .pdf file")->required();
  command->add_option("--width", draw.width, "Width of the picture in pixels, 64 to 16384 (1024)")
      ->type_name("PIXELS")
      ->check(CLI::Range(64, 16384).description(""));
  // The delimiter splits one argument into several values, so 3,7,12 is taken as three codes.
  command->add_option("--codes", draw.codes, "Only the entries of these codes, separated by commas")
      ->delimiter(',')
      ->type_name("LIST");
  command->add_option("--border", draw.border, "A border data base, drawn over the map")->type_name("NAME");
  command->add_flag("--nodes", draw.nodes, "Draw the nodes of the node file as small circles");
  // The check runs before the callback, so the dereference there finds a value: text that
  // frameChoiceOf cannot read has been refused by then. The capture refers to the DrawOptions
  // inside Choices, not to a local of this function, so it still holds when the parse calls it
  // later.
  command
      ->add_option_function<std::string>(
          "--extent", [&draw](const std::string& text) { draw.extent = *frameChoiceOf(text); },
          "The frame of the picture: the sheet's corners, the box of the positions drawn, or a box (sheet)")
      ->type_name("sheet|data|X1,Y1,X2,Y2")
      ->check(CLI::Validator(
          [](std::string& text) { return frameChoiceOf(text) ? std::string() : "not sheet, data or a box: " + text; },
          ""));
  command->add_option("--texts", draw.texts, "The text file whose records hold the words of the text entries")
      ->type_name("FILE");
  command
      ->add_option("--marker-size", draw.markerSize,
                   "The width of a marker in map units (a 150th of the frame's width)")
      ->type_name("SIZE")
      ->check(CLI::Validator(
          [](std::string& text) {
            // This number is for the test alone; the parser converts the text again into
            // markerSize. The finite test is needed because "inf" converts and is above 0.
            double size = 0;
            return CLI::detail::lexical_cast(text, size) && std::isfinite(size) && size > 0
                       ? std::string()
                       : "not a size above 0: " + text;
          },
          ""));
}

// Treats whatever is neither draw nor check as info, so the caller must have dealt with the tools
// of Commands before. Info and check share the opening and the survey and part at the report.
int runChosen(const CLI::App& app, Choices& choices, std::ostream& out, bool terminal, std::ostream& err) {
  if (app.got_subcommand("draw")) {
    // The sink is declared before the bar that points to it, so it is destroyed after it. The same
    // order holds further down.
    LineSink terminalLines(err, true);
    ProgressBar progress(terminal ? &terminalLines : nullptr, "draw " + choices.draw.dataBase, "");
    // Entries left out are counted on the error stream, but the picture is still written, so the
    // status stays 0.
    if (std::uint64_t left = drawDataBase(choices.draw, progress)) {
      err << "kestrel draw: " << left << (left == 1 ? " damaged entry" : " damaged entries")
          << " left out (see kestrel check)\n";
    }
    return 0;
  }
  bool check = app.got_subcommand("check");
  DataBasePaths paths = dataBasePathsOf(choices.name);
  DataBase dataBase(paths, FileAccess::kReadOnly);
  LineSink terminalLines(err, true);
  // Info runs the same survey but gets no sink for a progress line, even on a terminal.
  ProgressBar progress(check && terminal ? &terminalLines : nullptr, "check " + choices.name, "");
  Survey survey = surveyDataBase(dataBase, progress);
  // The report's result becomes the exit status; the 2 for a data base that cannot be opened comes
  // from the RunError handler in runTool.
  if (check) return printCheckReport(out, paths, survey);
  if (choices.json) {
    printInfoJson(out, paths, survey);
  } else {
    printInfo(out, paths, survey);
  }
  return 0;
}

}  // namespace

int runTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool errIsTerminal) {
  CLI::App app("Map data base tools. Without arguments, kestrel runs its menu.", "kestrel");
  app.set_version_flag("--version", kVersion);
  // A refused command line is answered with the usage of the tool it names.
  app.failure_message(CLI::FailureMessage::help);
  Choices choices;
  addInfo(app, choices);
  addCheck(app, choices);
  addDraw(app, choices);
  Commands commands(app);

  // CLI11 takes a vector of arguments last first and without the program's name. Ending one short
  // of rend() drops arguments[0]: kestrel, info, HARBOUR becomes HARBOUR, info. With no arguments
  // at all there is nothing to drop, and stepping back would leave the range.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend() - (arguments.empty() ? 0 : 1));
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& refused) {
    // A request for help or the version also arrives as a ParseError, and exit() prints it and
    // gives 0. Other refusals have CLI11's own codes, which are folded into kToolFailed so that
    // callers see one status.
    int status = app.exit(refused, out, err);
    return status == 0 ? 0 : kToolFailed;
  }
  // Reached when the parse succeeded but named no subcommand; front() below relies on the list not
  // being empty.
  if (app.get_subcommands().empty()) {
    err << "A tool is required\n" << app.help();
    return kToolFailed;
  }
  if (commands.chosen()) return commands.run(out, err, errIsTerminal);
  std::string tool = app.get_subcommands().front()->get_name();
  try {
    return runChosen(app, choices, out, errIsTerminal, err);
  } catch (const RunError& failure) {
    err << "kestrel " << tool << ": " << failure.description() << '\n';
    // The value 2 keeps a failure to run apart from the 1 with which check reports faults.
    return kToolFailed;
  } catch (const std::bad_alloc&) {
    err << "kestrel " << tool << ": " << reasonText(ErrorReason::kOutOfMemory) << '\n';
    return kToolFailed;
  }
}

int runTool(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  // Standard error is tested, not standard output, because the progress line goes there;
  // redirecting the output leaves it showing.
  return runTool(arguments, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}

}  // namespace kestrel::cli
