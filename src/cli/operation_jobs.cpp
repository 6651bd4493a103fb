/*
 * Carries out one job: opens the inputs, prepares the output, runs the operation the verb chooses,
 * and fills in the JobResult. Errors leave as exceptions, and runJob judges them by the state left
 * behind: before context.phase becomes kWorking an error is a refusal, afterwards a failure, and
 * once result.placed is set only the spatial reference can have failed. So the order of steps
 * matters: checks and opening first, counts read while the files are open, and the output put in
 * place near the end.
 */
#include "cli/operation_jobs.h"

#include <cstdint>
#include <vector>

#include "cli/command_files.h"
#include "cli/texts_file.h"
#include "database/spatial_reference_file.h"
#include "database/coordinate_file_format.h"
#include "database/record_routines.h"
#include "interchange/export_ascii.h"
#include "interchange/import_ascii.h"
#include "operations/fragment_line_work.h"
#include "operations/rotate_data_base.h"
#include "operations/select_by_code.h"
#include "operations/trim_on_border.h"

namespace kestrel::cli {

namespace {

// Works on a copy, because the run's rules serve all its jobs, and one job's inputs must not show
// up in the rules of another.
OutputRules rulesBeside(const OutputRules& rules, const std::vector<InputFile>& inputs) {
  OutputRules beside = rules;
  beside.inputs.insert(beside.inputs.end(), inputs.begin(), inputs.end());
  return beside;
}

// The codes as the menu is told them: each code given, then -1 for --all.
std::vector<float> menuCodes(const OperationChoices& choices) {
  std::vector<float> codes = choices.codes;
  // The command line does not allow --codes together with --all, so from there the list is either
  // the codes or -1 alone.
  if (choices.all) codes.push_back(-1);
  return codes;
}

// The output's counts from its header, once it is written.
void countWritten(NewDataBase& output, JobResult& result) {
  // Reads the header back through the output's open files, so it must be called after the header
  // is written and before the output is closed.
  IndexHeader header = readHeader(output.files()).header;
  result.entriesWritten = header.entryCount;
  // The records up to kLastHeadRecord belong to the head, so what lies beyond it is counted as
  // positions.
  result.positions = header.lastUsedRecord - kLastHeadRecord;
}

// The node file of the node table, as the menu writes it through file 7,
// then the output closed and put in place; where the positions keep their
// meaning, with the spatial reference of `keptFrom` beside it (see
// carrySpatialReference), once the data base is in place.
void finishWith(NewDataBase& output, const std::vector<NodeRecord>& nodes, JobResult& result,
                const DataBasePaths* keptFrom) {
  // The nodes are written and the counts read while the output is still open; only then is it
  // closed and put in place.
  output.writeNodes(static_cast<std::int16_t>(nodes.size()), nodes);
  result.nodes = static_cast<int>(nodes.size());
  countWritten(output, result);
  output.close();
  output.putInPlace();
  // Set before the spatial reference is carried, so that an error there is reported as one of that
  // file and not of an input entry.
  result.placed = true;
  if (keptFrom) carrySpatialReference(*keptFrom, output.finalPaths());
}

// The spatial reference beside an interchange file, as a data base's.
DataBasePaths besideText(const std::string& textPath, bool existing) {
  // Only `projection` is filled in, the other paths stay empty. `existing` is true where import
  // reads the text and false where export writes it.
  DataBasePaths paths;
  paths.projection = spatialReferenceBesideText(textPath, existing);
  return paths;
}

// Copies the entries code by code, in the order given, then builds the node table from the
// selection and leaves the rest to finishWith.
void selectJob(const Job& job, JobContext& context, JobResult& result) {
  InputDataBase input(job.input, context.stop);
  NewDataBase output(job.output, rulesBeside(context.rules, input.onDisk()), context.stop);
  // Both data bases are open by now, so a missing input or an output that may not be written has
  // already been raised as a refusal.
  context.phase = JobPhase::kWorking;
  Selection selection(input.files(), output.files(), context.stop);
  selection.tellProgressTo(context.report);
  context.report.setTotal(readHeader(input.files()).header.entryCount);
  for (float code : menuCodes(context.choices)) selection.select(code);
  // Comes after the last code and before finishWith, which takes the written counts from this
  // header.
  selection.writeHeader();
  result.entriesRead = readHeader(input.files()).header.entryCount;
  input.close();
  std::vector<NodeRecord> nodes = selection.nodeTable();
  finishWith(output, nodes, result, &input.paths());
}

// Writes the head and then the entries of each code to a text file. The exporter is made before
// the phase changes, so an input it cannot accept is a refusal.
void exportJob(const Job& job, JobContext& context, JobResult& result) {
  InputDataBase input(job.input, context.stop);
  AsciiExport ascii(input.files());
  ascii.tellProgressTo(context.report);
  NewTextFile output(job.output, rulesBeside(context.rules, input.onDisk()), context.stop);
  context.phase = JobPhase::kWorking;
  // False begins a new file; textJob passes true here to continue one.
  output.open(false);
  context.report.setTotal(ascii.entryCount());
  ascii.writeHead(output.file());
  for (float code : menuCodes(context.choices)) ascii.exportCode(output.file(), code, context.stop);
  // The total comes from the input's header, so it counts the entries there and not just those of
  // the chosen codes.
  result.entriesRead = ascii.entryCount();
  input.close();
  output.close();
  output.putInPlace();
  result.placed = true;
  carrySpatialReference(input.paths(), besideText(job.output, false));
  result.entriesWritten = float(ascii.written().entries);
  result.positions = float(ascii.written().positions);
  context.report.unfitNumbers(ascii.written().unfitNumbers, job.output);
}

void trimJob(const Job& job, JobContext& context, JobResult& result) {
  InputDataBase input(job.input, context.stop);
  InputDataBase border(context.choices.border, context.stop);
  // The files of both data bases join the rules, since the output must be checked against the
  // border's files as well as the input's.
  std::vector<InputFile> inputs = input.onDisk();
  for (const InputFile& file : border.onDisk()) inputs.push_back(file);
  NewDataBase output(job.output, rulesBeside(context.rules, inputs), context.stop);
  context.phase = JobPhase::kWorking;
  std::vector<NodeRecord> nodes;
  {
    // Trim works on the open files of input and output, so its scope ends before finishWith closes
    // the output. With 200 input entries and 3 borders the total below is 600 units.
    Trim trim(input.files(), output.files(), context.report);
    // A pass over the input for each border.
    context.report.setTotal(double(readHeader(input.files()).header.entryCount) *
                            double(readHeader(border.files()).header.entryCount));
    trim.trimOn(border.files(), context.stop);
    result.entriesRead = readHeader(input.files()).header.entryCount;
    input.close();
    border.close();
    nodes = trim.nodeTable();
  }
  finishWith(output, nodes, result, &input.paths());
}

// Does not use finishWith: the nodes here are the input's own, turned by the same angle, not a
// table built from the output.
void rotateJob(const Job& job, JobContext& context, JobResult& result) {
  InputDataBase input(job.input, context.stop);
  NewDataBase output(job.output, rulesBeside(context.rules, input.onDisk()), context.stop);
  context.phase = JobPhase::kWorking;
  Rotation rotation(input.files(), output.files());
  context.report.setTotal(rotation.entryCount());
  rotation.turn(context.choices.degrees, context.report, context.stop);
  result.entriesRead = rotation.entryCount();
  // Must come before output.close(), as the header is read through the open files.
  countWritten(output, result);
  input.close();
  output.close();
  std::int16_t nodeCount = 0;
  // The node file is read and written after both data bases are closed, and nodeCount is taken
  // from it and handed on unchanged.
  std::vector<NodeRecord> nodes = input.readNodes(nodeCount);
  rotation.turnNodes(nodes);
  output.writeNodes(nodeCount, nodes);
  result.nodes = nodeCount;
  output.putInPlace();
  result.placed = true;
  // Turned positions are in no reference system the input's file names.
  carrySpatialReference(DataBasePaths{}, output.finalPaths());
}

void importJob(const Job& job, JobContext& context, JobResult& result) {
  std::unique_ptr<TextFile> file = openInputText(job.input, context.stop);
  NewDataBase output(job.output, rulesBeside(context.rules, onDisk(job.input)), context.stop);
  context.phase = JobPhase::kWorking;
  // The phase is already kWorking, so a head that cannot be read is a failure and not a refusal.
  FileHead head = readFileHead(*file);
  AsciiImport ascii(*file, head, output.files());
  ascii.tellProgressTo(context.report);
  ascii.importEntries(context.stop);
  file->close();
  result.entriesRead = ascii.entryCount();
  std::vector<NodeRecord> nodes = ascii.nodeTable();
  // A named local, because finishWith takes a pointer to it and uses it after the data base is in
  // place.
  DataBasePaths text = besideText(job.input, true);
  finishWith(output, nodes, result, &text);
}

void fragmentJob(const Job& job, JobContext& context, JobResult& result) {
  InputDataBase input(job.input, context.stop);
  NewDataBase output(job.output, rulesBeside(context.rules, input.onDisk()), context.stop);
  context.phase = JobPhase::kWorking;
  std::vector<NodeRecord> nodes;
  {
    // Holds the open files of both data bases, so it too ends before finishWith.
    Fragmenting fragmenting(input.files(), output.files());
    fragmenting.tellProgressTo(context.report);
    {
      std::int16_t nodeCount = 0;
      // Lives in a scope of its own, so the input's nodes are freed before the new node table is
      // made.
      std::vector<NodeRecord> inputNodes = input.readNodes(nodeCount);
      context.report.setTotal(readHeader(input.files()).header.entryCount);
      fragmenting.fragment(inputNodes, context.stop);
    }
    result.entriesRead = readHeader(input.files()).header.entryCount;
    input.close();
    nodes = fragmenting.nodeTable();
  }
  finishWith(output, nodes, result, &input.paths());
}

// The texts are read and their numbers checked against the records already held before any output
// is made, so a mistake in them is a refusal and leaves the text file as it was.
void textJob(const Job& job, JobContext& context, JobResult& result) {
  NumberedTexts texts = readNumberedTexts(context.choices.texts, context.stop);
  OutputRules rules = rulesBeside(context.rules, onDisk(context.choices.texts));
  if (context.choices.append) rules.overwrite = true;  // appending replaces the file with a longer one
  // A new file holds no records, so its numbering is checked from 0.
  std::int16_t held = context.choices.append ? textRecordsIn(job.output, context.stop) : 0;
  checkNumbersAfter(texts, held, context.choices.texts);
  // Set before the early return below, so an append of nothing still reports 0 texts.
  result.texts = static_cast<int>(texts.size());
  // Nothing to append: the file stays as it is, as the menu leaves it.
  if (context.choices.append && texts.empty()) return;
  NewTextFile output(job.output, rules, context.stop);
  context.phase = JobPhase::kWorking;
  output.open(context.choices.append);
  writeNumberedTexts(output.file(), texts);
  output.close();
  output.putInPlace();
}

}  // namespace

// Fills `result` step by step, so after an exception it keeps what was known by then. The switch
// has no default, which lets a compiler warn of a Verb without a case.
void runOperation(const Job& job, JobContext& context, JobResult& result) {
  switch (context.choices.verb) {
    case Verb::kSelect: selectJob(job, context, result); break;
    case Verb::kExport: exportJob(job, context, result); break;
    case Verb::kImport: importJob(job, context, result); break;
    case Verb::kTrim: trimJob(job, context, result); break;
    case Verb::kRotate: rotateJob(job, context, result); break;
    case Verb::kFragment: fragmentJob(job, context, result); break;
    case Verb::kText: textJob(job, context, result); break;
  }
}

}  // namespace kestrel::cli
