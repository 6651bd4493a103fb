// Menu choice 1: copies the entries of chosen codes, with their positions,
// into a new data base.
#include <cstdint>
#include <optional>

#include "database/coordinate_file_format.h"
#include "database/entry_copier.h"
#include "database/record_routines.h"
#include "operations/operations.h"
#include "prompts/data_base_prompts.h"
#include "prompts/file_numbers.h"
#include "prompts/node_files.h"
#include "textio/console/keyboard.h"

namespace kestrel {

namespace {

constexpr float kSelectSecondValue = 5;

struct Output {
  float entryCount = 0;
  float lastUsedRecord = kLastHeadRecord;
};

// Appends one input entry to the output. An entry whose lastRecord lies below
// firstRecord - 1 is copied with no positions, so lastUsedRecord never moves
// backwards over positions already written.
void copyEntry(EntryCopier& copier, const EntryRecord& entry, Output& out) {
  std::int16_t count = positionCount(entry);
  if (count < 0) count = 0;
  float first = out.lastUsedRecord + 1.0f;
  copier.copyPositions(entry.firstRecord, first, count);
  float last = float(count) + out.lastUsedRecord;
  out.lastUsedRecord = last;
  out.entryCount = out.entryCount + 1.0f;
  copier.writeEntryOfLastRead(out.entryCount, first, last);  // the code and values of `entry`
}

// One pass over the input's entries 1 to bound, copying those of the chosen
// code. The copier's work is compiled into the loop, which runs for every
// entry of the data base.
[[gnu::flatten]] void selectPass(const DataBasePair& bases, float bound, float code, Output& out) {
  EntryCopier copier(bases.input.files, bases.output.files);
  forEachUpTo(bound, [&](float k) {
    EntryRecord entry = copier.readEntry(k);
    if (entry.firstRecord > 0 && (code < 0 || code == entry.code)) copyEntry(copier, entry, out);
  });
}

}  // namespace

void selectByCode(FileTable& files) {
  std::optional<DataBasePair> bases = askDataBases(files);
  if (!bases) return;
  Output out;
  DataBaseHead head = readHeader(bases->input.files);
  for (;;) {
    float code = askItem<float>("ENTER CODE TO BE SELECTED(-1=ALL,0=EXIT): ");
    if (code != 0) {
      selectPass(*bases, lastHeldEntry(bases->input.files, head.header.entryCount), code, out);
    }
    if (!(code > 0)) break;
  }
  const DataBaseFiles& output = bases->output.files;
  writeHeader(output, out.entryCount, kSelectSecondValue, out.lastUsedRecord, HeaderPart::kWithTitleAndCorners,
              head.title, head.corners);
  files.close(kInputIndexFile);
  files.close(kInputCoordinateFile);
  buildNodeFile(files, output, bases->output.name, out.entryCount);
  closeDataBases(files);
  printOutputEntryCount(out.entryCount);
}

}  // namespace kestrel
