/*
 * Builds one CLI11 subcommand from each row of a verb table, with one shared Options object
 * receiving whatever was typed, and turns that object into a CommandRun for runJobs. The
 * constructor has to run before the command line is parsed, because CLI11 fills the fields through
 * references; the subcommand's callback then applies the rules CLI11 cannot express. After the
 * parse, chosen tells whether a subcommand was named, and run reads the same fields, works out the
 * output paths and starts the jobs.
 */
#include "cli/commands.h"

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/exit_status.h"
#include "cli/job_runner.h"
#include "cli/line_sink.h"
#include "cli/typed_numbers.h"
#include "database/data_base_paths.h"
#include "database/parallel_work.h"
#include "errors/interrupt.h"

namespace kestrel::cli {

namespace {

constexpr const char* kFilesHelp =
    "IN OUT; or, with --out-dir, one or more IN. A data base is named by its base name as the menu takes it "
    "(HARBOUR) or by its .NDX file";

// One row ties the Verb the program works with to the word typed for it and its help line.
struct Verbs {
  Verb verb;
  const char* name;
  const char* description;
};

// The constructor pushes its subcommands in the order of these rows, and run pairs them again by
// index, so the order here is also the order of options.commands.
constexpr Verbs kVerbs[] = {
    {Verb::kSelect, "select", "Copy the entries of chosen codes into a new data base (menu choice 1)"},
    {Verb::kExport, "export", "Write the entries of chosen codes to an ASCII interchange file (menu choice 2)"},
    {Verb::kTrim, "trim", "Trim a data base on the polygons of a border data base (menu choice 3)"},
    {Verb::kRotate, "rotate", "Turn a data base about the origin, clockwise for positive degrees (menu choice 4)"},
    {Verb::kImport, "import", "Make a data base from an ASCII interchange file (menu choice 5)"},
    {Verb::kFragment, "fragment", "Cut line-work at the nodes of the node file (menu choice 6)"},
    {Verb::kText, "text", "Write numbered texts into the text file for the 500 codes (menu choice 7)"},
};

// Tests ASCII letters only. Empty text gives false, so a name without an extension leads to an
// upper-case one.
bool anyLowerCase(const std::string& text) {
  for (char c : text) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

// The output named after its input in `folder`: a data base keeps its name,
// an export takes the data base's name with ".TXT", an import the text
// file's name with ".NDX" (each extension in lower case where the input's
// has lower-case letters).
std::string outputInFolder(Verb verb, const std::string& input, const std::string& folder) {
  // Only the last component is kept, so the input's own folder has no part in the output path.
  std::filesystem::path name = std::filesystem::path(input).filename();
  std::string text = name.string();
  std::string extension;
  if (verb == Verb::kImport) {
    // "survey/harbour.txt" splits into ".txt" and "harbour" and gives "harbour.ndx". An input with
    // no extension gets none, which leaves a bare base name.
    extension = name.extension().string();
    text = name.stem().string();
    if (!extension.empty()) text += anyLowerCase(extension) ? ".ndx" : ".NDX";
  } else if (verb == Verb::kExport) {
    // "harbour.ndx" loses its last four characters and becomes "harbour.txt". A bare "harbour" has
    // no extension to take the case from, so it becomes "harbour.TXT".
    bool indexPath = hasIndexExtension(text);
    extension = indexPath ? text.substr(text.size() - 4) : "";
    if (indexPath) text.resize(text.size() - 4);
    text += anyLowerCase(extension) ? ".txt" : ".TXT";
  }
  return (std::filesystem::path(folder) / text).string();
}

}  // namespace

// A verb with no row in the table gives an empty string, not a null pointer, so callers can append
// the result directly.
const char* verbName(Verb verb) {
  for (const Verbs& each : kVerbs) {
    if (each.verb == verb) return each.name;
  }
  return "";
}

// CLI11 and the callbacks hold references to these fields, so the object must keep its address for
// as long as the app may parse. Codes and degrees stay as typed text until run converts them.
struct Commands::Options {
  std::vector<CLI::App*> commands;
  std::vector<std::string> files;
  std::vector<std::string> codes;
  bool all = false;
  std::string border;
  std::string degrees;
  std::string texts;
  bool append = false;
  std::string outDir;
  // 0 means -j was not given; the range check on the option begins at 1, so 0 cannot be typed.
  int jobs = 0;
  bool overwrite = false;
  bool json = false;
};

namespace {

// `several` is false for text, which writes a single named file and so gets neither --out-dir nor
// -j.
void addCommon(CLI::App& command, Commands::Options& options, bool several) {
  command.add_flag("--overwrite", options.overwrite, "Replace an output that exists");
  command.add_flag("--json", options.json, "Write one JSON summary object instead of the counts");
  if (!several) return;
  command.add_option("--out-dir", options.outDir, "Write an output for each IN into DIR, named after it")
      ->type_name("DIR");
  command.add_option("-j,--jobs", options.jobs, "With --out-dir: how many inputs at once (the usable processors)")
      ->type_name("N")
      ->check(CLI::Range(1, 4096).description(""));
}

void addCodes(CLI::App& command, Commands::Options& options) {
  // The delimiter splits "3,7,12" into three strings and the validator looks at each of them, so
  // run converts only codes that passed.
  CLI::Option* codes =
      command.add_option("--codes", options.codes, "The codes to take, in this order, separated by commas")
          ->delimiter(',')
          ->type_name("LIST")
          ->check(CLI::Validator(codeProblem, "", "code"));
  CLI::Option* all = command.add_flag("--all", options.all, "Every entry (the menu's -1)");
  codes->excludes(all);
}

// What the command line must hold beyond what CLI11 checks.
void checkFiles(const CLI::App& command, const Commands::Options& options) {
  // text is left out because its OUT is a required option of exactly one value. For the others two
  // names are needed unless --out-dir is given, when one or more will do.
  if (command.get_name() != "text") {
    if (options.outDir.empty() && options.files.size() != 2) {
      throw CLI::ValidationError("IN and OUT are required (or --out-dir DIR with one or more IN)");
    }
    if (options.outDir.empty() && options.jobs != 0) throw CLI::ValidationError("-j is for --out-dir");
  }
  bool codes = command.get_name() == "select" || command.get_name() == "export";
  if (codes && options.codes.empty() && !options.all) throw CLI::ValidationError("--codes LIST or --all is required");
}

}  // namespace

// The subcommands keep references into *options_, so this object must outlive each parse of `app`.
Commands::Commands(CLI::App& app) : options_(std::make_unique<Options>()) {
  Options& options = *options_;
  for (const Verbs& each : kVerbs) {
    CLI::App* command = app.add_subcommand(each.name, each.description);
    options.commands.push_back(command);
    if (each.verb == Verb::kText) {
      // OUT goes into the same `files` list as the other commands' names, and run takes it from
      // the front.
      command->add_option("OUT", options.files, "The text file to write")->required()->expected(1);
      command->add_option("--from", options.texts,
                          "The numbered texts: lines \"N TEXT\" begin text N, \"+ TEXT\" continue it, "
                          "\"#\" begins a comment; a TEXT in double quotes keeps its blanks")
          ->required()
          ->type_name("TEXTS");
      command->add_flag("--append", options.append, "Continue the text file, numbering on after its records");
      addCommon(*command, options, false);
    } else {
      command->add_option("FILES", options.files, kFilesHelp)->required()->type_name("IN OUT");
      if (each.verb == Verb::kSelect || each.verb == Verb::kExport) addCodes(*command, options);
      if (each.verb == Verb::kTrim) {
        command->add_option("--border", options.border, "The border data base")->required()->type_name("BORDER");
      }
      if (each.verb == Verb::kRotate) {
        command->add_option("--degrees", options.degrees, "The angle, clockwise, read as the menu reads it")
            ->required()
            ->type_name("D")
            ->check(CLI::Validator(typedNumberProblem, "", "number"));
      }
      addCommon(*command, options, true);
    }
    // CLI11 calls this during the parse once the subcommand has been read, so a ValidationError
    // from checkFiles leaves the parse like CLI11's own errors.
    command->callback([command, &options] { checkFiles(*command, options); });
  }
}

// Defined here, where Options is complete, since unique_ptr needs the whole type to delete it.
Commands::~Commands() = default;

bool Commands::chosen() const {
  for (CLI::App* command : options_->commands) {
    if (command->parsed()) return true;
  }
  return false;
}

// Expects chosen() to be true: with no subcommand parsed, the verb would stay at its default,
// kSelect.
int Commands::run(std::ostream& out, std::ostream& err, bool errIsTerminal) {
  Options& options = *options_;
  CommandRun run;
  for (std::size_t i = 0; i < options.commands.size(); ++i) {
    if (options.commands[i]->parsed()) run.choices.verb = kVerbs[i].verb;
  }
  Verb verb = run.choices.verb;
  run.choices.codes = typedCodes(options.codes);
  run.choices.all = options.all;
  run.choices.border = options.border;
  // Converted for rotate alone, since the text is empty for the other verbs.
  if (verb == Verb::kRotate) run.choices.degrees = typedNumber(options.degrees);
  run.choices.texts = options.texts;
  run.choices.append = options.append;
  run.rules.overwrite = options.overwrite;
  // The mask can be read only by setting it, so it is set to 0 and put back at once. It belongs to
  // the whole process, so this comes before runJobs starts any thread that might create a file.
  mode_t mask = ::umask(0);
  ::umask(mask);
  run.rules.umask = mask;
  run.json = options.json;
  run.threads = options.jobs > 0 ? options.jobs : usableProcessors();
  // Gathered lines are written out at the latest when this sink is destroyed, on the early return
  // too.
  LineSink errors(err, errIsTerminal);
  if (verb == Verb::kText) {
    run.jobs.push_back({"", options.files.front()});
  } else if (options.outDir.empty()) {
    run.jobs.push_back({options.files[0], options.files[1]});
  } else {
    std::set<std::string> outputs;
    for (const std::string& input : options.files) {
      Job job{input, outputInFolder(verb, input, options.outDir)};
      // "a/HARBOUR" and "b/HARBOUR" with --out-dir out both give "out/HARBOUR". The whole command
      // is refused before any job starts, so no output is written.
      if (!outputs.insert(job.output).second) {
        errors.line(std::string("kestrel ") + verbName(verb) + ": two inputs would both be written to " + job.output);
        return kExitRefused;
      }
      run.jobs.push_back(job);
    }
  }
  installInterruptHandlers();
  return runJobs(run, out, errors, errIsTerminal, interruptToken());
}

}  // namespace kestrel::cli
