/*
 * Asks for the input and output data base by name, tests the name on disk and opens the index and
 * coordinate files under fixed numbers. Callers get back the name alone, empty when the operator
 * gave up, and the open files are known by their numbers. The input prompt records its index file
 * name in openInputIndex and the output prompt compares with it, so the input has to be asked for
 * first.
 */
#include "shell/data_base_prompts.h"

#include <sys/stat.h>

#include "database/coordinate_file_format.h"
#include "database/file_numbers.h"
#include "database/index_file_format.h"
#include "database/random_file.h"
#include "textio/file_table.h"
#include "textio/keyboard.h"
#include "textio/print.h"
#include "textio/screen_control.h"
#include "textio/text_file.h"

namespace kestrel {

namespace {

// The existence test: 0 when the ".NDX" can be opened for reading as file
// `number`, else the error number of the refusal.
int existenceTest(int number, const std::string& baseName) {
  // An occupied file number is refused before the name is looked up on disk.
  if (isFileOpen(number)) return kFileAlreadyOpen;
  return probeReadable(baseName + kIndexExtension);
}

void openDataBase(int indexNumber, int coordinateNumber, const std::string& baseName) {
  openRandomFile(indexNumber, baseName + kIndexExtension, kIndexRecordSize);
  openRandomFile(coordinateNumber, baseName + kCoordinateExtension, kCoordinateRecordSize);
}

// Matches on device and inode, so different spellings of a path to one file are still recognised.
// A file that cannot be examined matches nothing, which lets a new output name through.
bool sameFileOnDisk(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// The input data base's index file, while askInputDataBase has it open.
std::string openInputIndex;

void printOutputErrorLine(int error) {
  PrintTarget& screen = screenTarget();
  if (screen.column() != 1) screen.lineEnd();
  printItem(screen, "AN ERROR ", Separator::kComma);
  printItem(screen, static_cast<std::int16_t>(error), Separator::kComma);
  printItem(screen, " HAS OCCURRED (SEE BASICA MANUAL)", Separator::kEnd);
}

}  // namespace

std::string askInputDataBase() {
  clearScreen();
  for (;;) {
    std::string name = askItem<std::string>("ENTER INPUT DATA BASE NAME: ");
    if (name.empty()) return name;
    if (existenceTest(kInputIndexFile, name) == 0) {
      openDataBase(kInputIndexFile, kInputCoordinateFile, name);
      // Kept for the check in askOutputDataBase. Closing the files does not clear it, so that
      // check also asks whether the input index number is open and thereby ignores a name left
      // from an earlier operation.
      openInputIndex = name + kIndexExtension;
      return name;
    }
    printLine("AN ERROR HAS OCCURRED OPENING DATA BASE " + name);
    printLine("CHECK DATA BASE NAME. HIT ANY KEY TO RETRY");
    waitKey();
  }
}

std::string askOutputDataBase() {
  clearScreen();
  for (;;) {
    std::string name = askItem<std::string>("ENTER OUTPUT DATA BASE NAME: ");
    if (name.empty()) return name;
    // Writing the data base being read would overwrite the records still to be read.
    if (isFileOpen(kInputIndexFile) && sameFileOnDisk(openInputIndex, name + kIndexExtension)) {
      printLine("INPUT AND OUTPUT DATA BASE MUST DIFFER. HIT ANY KEY TO RETRY");
      waitKey();
      continue;
    }
    // Zero means the data base exists and needs a confirmation, kFileNotFound means a new one and
    // goes straight to the open, and any other number is reported before the name is asked for
    // again.
    int outcome = existenceTest(kOutputIndexFile, name);
    if (outcome == 0) {
      printLine("A FILE WITH THE NAME OF " + name + " ALREADY EXISTS");
      // Anything but y or Y returns to the name prompt without opening a file.
      if (upperCase(askItem<std::string>("DO YOU WANT TO CONTINUE(Y/N)? ")) != "Y") continue;
    } else if (outcome != kFileNotFound) {
      printOutputErrorLine(outcome);
      printLine("HIT ANY KEY TO RETRY");
      waitKey();
      continue;
    }
    openDataBase(kOutputIndexFile, kOutputCoordinateFile, name);
    return name;
  }
}

void closeDataBases() {
  // Goes through all four numbers because the caller may have opened just one of the two pairs.
  for (int number : {kInputIndexFile, kInputCoordinateFile, kOutputIndexFile, kOutputCoordinateFile}) {
    closeFile(number);
  }
}

std::optional<DataBaseNames> askDataBases() {
  DataBaseNames names;
  names.input = askInputDataBase();
  // Asked even after an empty input name, so an output data base may be open when the test below
  // fails; closeDataBases then releases it.
  names.output = askOutputDataBase();
  if (names.input.empty() || names.output.empty()) {
    closeDataBases();
    return std::nullopt;
  }
  return names;
}

void printOutputEntryCount(float entryCount) {
  printItem(screenTarget(), "OUTPUT DATA BASE HAS ", Separator::kSemicolon);
  printItem(screenTarget(), entryCount, Separator::kSemicolon);
  printItem(screenTarget(), " ENTRIES", Separator::kEnd);
}

}  // namespace kestrel
