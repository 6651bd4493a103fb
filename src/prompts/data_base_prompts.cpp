/*
 * Asks the operator for the input and output data bases of an operation and opens them on fixed
 * file numbers in the shared file table. A typed name is first tested without opening anything in
 * the table; a refusal is printed and the name asked for again, and an empty name gives no data
 * base. The output passes more tests than the input, because writing to a file that is being read
 * or written elsewhere would destroy data. Both data bases stay open in the table until
 * closeDataBases, and the output is emptied as a separate step once both names are settled.
 */
#include "prompts/data_base_prompts.h"

#include <sys/stat.h>

#include <array>

#include "console/keyboard.h"
#include "console/screen_control.h"
#include "console/screen_print.h"
#include "database/data_base_paths.h"
#include "files/file_opening.h"
#include "numbered_files/file_numbers.h"
#include "numbered_files/numbered_opens.h"
#include "text/print.h"
#include "text/text_file.h"

namespace kestrel {

namespace {

// The existence test: 0 when the ".NDX" can be opened for reading as file
// `number`, else the error number of the refusal.
int existenceTest(const FileTable& table, int number, const std::string& baseName) {
  // The file number is tested before the name, so a number still in use is refused whatever name
  // was typed.
  if (table.isOpen(number)) return kFileAlreadyOpen;
  return probeReadable(menuDataBasePaths(baseName).index);
}

// Compares device and inode, not spelling, so two paths or links that lead to one file count as
// the same. If either file cannot be examined the answer is false, so an output that does not
// exist yet matches nothing.
bool sameFileOnDisk(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

std::array<std::string, 3> filesOf(const std::string& baseName) {
  DataBasePaths paths = menuDataBasePaths(baseName);
  return {paths.index, paths.coordinates, paths.nodes};
}

// The existence test of an output, which goes on to the files it would
// write: one that the run reads (the file being imported, or a file of the
// input by another name) is File already open, one that another run is
// writing Permission denied.
int outputExistenceTest(const FileTable& table, const std::string& baseName, const NamedDataBase* input) {
  // A missing index does not end the test: a coordinate or node file of that name may still be
  // there, and in use.
  int outcome = existenceTest(table, kOutputIndexFile, baseName);
  if (outcome != 0 && outcome != kFileNotFound) return outcome;
  std::array<std::string, 3> paths = filesOf(baseName);
  for (const std::string& path : paths) {
    if (table.holdsFile(path)) return kFileAlreadyOpen;
    if (!input) continue;
    for (const std::string& read : filesOf(input->name)) {
      if (sameFileOnDisk(path, read)) return kFileAlreadyOpen;
    }
  }
  for (const std::string& path : paths) {
    if (int refusal = writerLockRefusal(path)) return refusal;
  }
  // Either 0 or kFileNotFound by now: the caller asks for confirmation on the first and goes
  // straight on with the second.
  return outcome;
}

void printOutputErrorLine(int error) {
  PrintTarget& screen = screenTarget();
  if (screen.column() != 1) screen.lineEnd();
  printItem(screen, "AN ERROR ", Separator::kComma);
  printItem(screen, static_cast<std::int16_t>(error), Separator::kComma);
  printItem(screen, " HAS OCCURRED (SEE BASICA MANUAL)", Separator::kEnd);
}

}  // namespace

std::optional<NamedDataBase> askInputDataBase(FileTable& table) {
  clearScreen();
  for (;;) {
    std::string name = askItem<std::string>("ENTER INPUT DATA BASE NAME: ");
    if (name.empty()) return std::nullopt;
    if (existenceTest(table, kInputIndexFile, name) == 0) {
      return NamedDataBase{
          name, openDataBase(table, kInputIndexFile, kInputCoordinateFile, name, FileAccess::kReadOnlyMissingEmpty)};
    }
    printLine("AN ERROR HAS OCCURRED OPENING DATA BASE " + name);
    printLine("CHECK DATA BASE NAME. HIT ANY KEY TO RETRY");
    waitKey();
  }
}

std::optional<NamedDataBase> askOutputDataBase(FileTable& table, const NamedDataBase* input) {
  clearScreen();
  for (;;) {
    std::string name = askItem<std::string>("ENTER OUTPUT DATA BASE NAME: ");
    if (name.empty()) return std::nullopt;
    // Writing the data base being read would overwrite the records still to be read.
    if (input && sameFileOnDisk(menuDataBasePaths(input->name).index, menuDataBasePaths(name).index)) {
      printLine("INPUT AND OUTPUT DATA BASE MUST DIFFER. HIT ANY KEY TO RETRY");
      waitKey();
      continue;
    }
    int outcome = outputExistenceTest(table, name, input);
    if (outcome == 0) {
      printLine("A FILE WITH THE NAME OF " + name + " ALREADY EXISTS");
      // A lower-case y is accepted too; any other answer, an empty one included, leads back to the
      // name prompt with nothing opened.
      if (upperCase(askItem<std::string>("DO YOU WANT TO CONTINUE(Y/N)? ")) != "Y") continue;
    } else if (outcome != kFileNotFound) {
      printOutputErrorLine(outcome);
      printLine("HIT ANY KEY TO RETRY");
      waitKey();
      continue;
    }
    return NamedDataBase{name, openDataBase(table, kOutputIndexFile, kOutputCoordinateFile, name)};
  }
}

// The output must still be open here, since index and coordinates are emptied through their open
// files. The node file has no number in the table and is emptied by its path.
void emptyOutputDataBase(const NamedDataBase& output) {
  output.files.index.blocks().empty();
  output.files.coordinates.blocks().empty();
  emptyIfPresent(menuDataBasePaths(output.name).nodes);
}

void closeDataBases(FileTable& table) {
  // askDataBases comes here with one data base or none opened, so close is also called on numbers
  // that are not in use.
  for (int number : {kInputIndexFile, kInputCoordinateFile, kOutputIndexFile, kOutputCoordinateFile}) {
    table.close(number);
  }
}

std::optional<DataBasePair> askDataBases(FileTable& table) {
  std::optional<NamedDataBase> input = askInputDataBase(table);
  // The output is asked for even when the input was abandoned; the null pointer then leaves out
  // the comparisons with the input's files.
  std::optional<NamedDataBase> output = askOutputDataBase(table, input ? &*input : nullptr);
  if (!input || !output) {
    closeDataBases(table);
    return std::nullopt;
  }
  // Emptying waits until both answers are in, so that abandoning either prompt leaves the records
  // of an existing output as they were.
  emptyOutputDataBase(*output);
  return DataBasePair{*input, *output};
}

void printOutputEntryCount(float entryCount) {
  printItem(screenTarget(), "OUTPUT DATA BASE HAS ", Separator::kSemicolon);
  printItem(screenTarget(), entryCount, Separator::kSemicolon);
  printItem(screenTarget(), " ENTRIES", Separator::kEnd);
}

}  // namespace kestrel
