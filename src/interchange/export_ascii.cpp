#include "interchange/export_ascii.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "database/coordinate_file_format.h"
#include "database/index_file_format.h"
#include "database/parallel_work.h"
#include "database/record_routines.h"
#include "interchange/export_lines.h"
#include "interchange/interchange_format.h"
#include "text/format_strings.h"
#include "text/text_file.h"

namespace kestrel {

namespace {

const ExportFormats& formats() { return exportFormats(); }

// Entries a run formatted on a thread of its own, and the text a run may
// grow to before the rest of it is left to the record routines.
constexpr std::uint32_t kEntriesPerRun = 1024;
constexpr std::size_t kRunTextLimit = 1 << 20;

// The text file as the lines' print target, the numbers that did not fit
// their fields counted as they go by; the file sees the same writes.
class CountingTarget : public PrintTarget {
 public:
  CountingTarget(TextFile& file, ExportCounts& counts) : file_(file), counts_(counts) {}
  void put(std::string_view text) override {
    counts_.unfitNumbers += unfitNumbersIn(text);
    file_.put(text);
  }
  void lineEnd() override { file_.lineEnd(); }
  int column() const override { return file_.column(); }

 private:
  TextFile& file_;
  ExportCounts& counts_;
};

void writeHead(TextFile& file, const DataBaseHead& head, ExportCounts& counts) {
  printFormatted(file, formats().title, {std::string_view(head.title)});
  CountingTarget target(file, counts);
  for (const Position& corner : head.corners) printFormatted(target, formats().corner, {corner.x, corner.y});
}

void writeEntryWithPositions(const DataBaseFiles& in, TextFile& file, float k, const EntryRecord& entry,
                             ExportCounts& counts) {
  CountingTarget target(file, counts);
  std::int16_t count = positionCount(entry);
  printFormatted(target, formats().entry, {k, count, entry.code, entry.valueA, entry.valueB});
  ++counts.entries;
  // The counter is wider than the count, so a count of 32767 still ends the loop.
  for (int j = 1; j <= count; ++j) {
    Position position = readPosition(in, entry.firstRecord + float(j) - 1.0f);
    printFormatted(target, formats().position, {position.x, position.y});
    ++counts.positions;
  }
}

void exportEntry(const DataBaseFiles& in, TextFile& file, float k, float code, ExportCounts& counts) {
  EntryRecord entry = readEntry(in, k);
  if (entry.firstRecord > 0 && (code < 0 || entry.code == code)) writeEntryWithPositions(in, file, k, entry, counts);
}

// Whether the text file is one of the data base's files on disk, which
// writing it would change while they are read.
bool writesIntoInput(const DataBaseFiles& in, const TextFile& file) {
  auto text = file.identity();
  return !text || *text == in.index.blocks().identity() || *text == in.coordinates.blocks().identity();
}

// Entries 1 to passes, the lines of runs of them formatted on several
// threads from the input read into their own memory and written in order;
// an entry that only the record routines can take is exported by them in
// its place.
void writeRuns(const DataBaseFiles& in, TextFile& file, std::uint32_t passes, float code, const StopToken& stop,
               ExportCounts& counts, OperationReport* progress) {
  BlockFileReads entries = in.index.blocks().reads();
  BlockFileReads positions = in.coordinates.blocks().reads();
  std::size_t runs = (std::size_t(passes) + kEntriesPerRun - 1) / kEntriesPerRun;
  auto runBegin = [](std::size_t run) { return static_cast<std::uint32_t>(1 + run * kEntriesPerRun); };
  auto runEnd = [&](std::size_t run) { return std::min<std::uint32_t>(runBegin(run) + kEntriesPerRun, passes + 1); };
  int workers = partsFor(passes, kEntriesPerRun);
  runInOrder<ExportLines>(
      runs, workers, 2 * std::size_t(workers),
      [&](std::size_t run, ExportLines& lines) {
        lines = formatExportLines(entries, positions, runBegin(run), runEnd(run), code, kRunTextLimit,
                                  std::move(lines));
      },
      [&](std::size_t run, ExportLines& lines) {
        stop.check();  // as loading the input's blocks would, every so often
        file.putLines(lines.text, lines.textLengths);
        counts.entries += lines.entries;
        counts.positions += lines.positions;
        counts.unfitNumbers += lines.unfitNumbers;
        for (std::uint32_t k = lines.end; k < runEnd(run); ++k) exportEntry(in, file, float(k), code, counts);
        if (progress) progress->progress(runEnd(run) - 1, passes);
        return true;
      });
}

// exportPass through writeRuns, the text file written behind; false, having
// done nothing, where this cannot be used.
bool exportPassInRuns(const DataBaseFiles& in, TextFile& file, float bound, float code, const StopToken& stop,
                      ExportCounts& counts, OperationReport* progress) {
  if (!(bound < 16777214.0f) || in.index.recordLength() != kIndexRecordSize ||
      in.coordinates.recordLength() != kCoordinateRecordSize || writesIntoInput(in, file)) {
    return false;
  }
  auto passes = bound >= 1 ? static_cast<std::uint32_t>(bound) : 0u;
  if (passes == 0) return true;
  file.startWritingBehind();
  try {
    writeRuns(in, file, passes, code, stop, counts, progress);
  } catch (const RunError&) {
    file.finishWritingBehind();  // a write that failed before came first
    throw;
  }
  file.finishWritingBehind();
  return true;
}

// One pass over the entries: every entry in use when the code is negative,
// else those whose code equals it. Entries past the end of the index file
// read as unused, so the pass stops at the last one the file holds.
void exportPass(const DataBaseFiles& in, TextFile& file, float entryCount, float code, const StopToken& stop,
                ExportCounts& counts, OperationReport* progress) {
  float bound = lastHeldEntry(in, entryCount);
  if (exportPassInRuns(in, file, bound, code, stop, counts, progress)) return;
  forEachUpTo(bound, [&](float k) { exportEntry(in, file, k, code, counts); });
}

}  // namespace

AsciiExport::AsciiExport(const DataBaseFiles& input) : input_(input), head_(readHeader(input)) {}

void AsciiExport::writeHead(TextFile& file) { kestrel::writeHead(file, head_, written_); }

void AsciiExport::exportCode(TextFile& file, float code, StopToken stop) {
  exportPass(input_, file, head_.header.entryCount, code, stop, written_, progress_);
}

}  // namespace kestrel
