// Menu choice 6: copies the line and polygon entries of a data base, cut into
// pieces at every interior position that lies exactly on a node of the
// input's node file.
#include <cstdint>
#include <string>
#include <vector>

#include "database/code_class.h"
#include "database/coordinate_file_format.h"
#include "database/file_numbers.h"
#include "database/node_file.h"
#include "database/record_routines.h"
#include "operations/fragment_node_set.h"
#include "shell/data_base_prompts.h"
#include "shell/operations.h"
#include "textio/file_table.h"
#include "textio/screen_control.h"

namespace kestrel {

namespace {

constexpr float kFragmentSecondValue = 5;

// The output header as it stands after the entries written so far.
struct Output {
  float entryCount = 0;
  float lastUsedRecord = kLastHeadRecord;
};

// The positions of the output entry being built, and the fields it takes
// from the input entry it comes from.
struct Piece {
  std::vector<Position> positions;
  EntryRecord source;
};

// Appends the piece as the next output entry, packed after the last record
// used, and rewrites the header alone so that it describes the entries so far.
void writePiece(const Piece& piece, Output& out, const DataBaseHead& head) {
  auto pieceLength = static_cast<std::int16_t>(piece.positions.size());
  out.entryCount = out.entryCount + 1.0f;
  float first = out.lastUsedRecord + 1.0f;
  float last = out.lastUsedRecord + float(pieceLength);
  float record = first;
  for (Position p : piece.positions) {
    writePosition(record, p);
    record = record + 1.0f;
  }
  writeEntry(out.entryCount, {first, last, piece.source.code, piece.source.valueA, piece.source.valueB});
  out.lastUsedRecord = last;
  writeHeader(out.entryCount, kFragmentSecondValue, out.lastUsedRecord, 1, head.title, head.corners);
}

// A cut position closes one piece and opens the next; the first position is
// never a cut. After a cut at the last position no one-position piece is left.
// An entry with no positions gives no output entry.
void fragmentEntry(const EntryRecord& entry, const NodeSet& nodes, Piece& piece, Output& out,
                   const DataBaseHead& head) {
  int count = positionCount(entry);
  if (count < 1) return;
  piece.source = entry;
  piece.positions.clear();
  bool cutSeen = false;
  float record = entry.firstRecord;
  for (int j = 1; j <= count; ++j) {
    Position p = readPosition(record);
    record = record + 1.0f;
    piece.positions.push_back(p);
    if (j > 1 && nodes.contains(p)) {
      cutSeen = true;
      writePiece(piece, out, head);
      piece.positions.assign(1, p);
    }
  }
  if (!cutSeen || piece.positions.size() != 1) writePiece(piece, out, head);
}

}  // namespace

void fragmentLineWork() {
  clearScreen();
  std::string input = askInputDataBase();
  std::string output = askOutputDataBase();
  if (input.empty() || output.empty()) {
    closeDataBases();
    return;
  }
  DataBaseHead head = readHeader();
  Output out;
  writeHeader(out.entryCount, kFragmentSecondValue, out.lastUsedRecord, 0, head.title, head.corners);
  {
    NodeSet nodes = NodeSet::load(input);
    Piece piece;
    // Entries past the end of the index file read as zeros and give nothing.
    forEachUpTo(lastHeldEntry(head.header.entryCount), [&](float k) {
      EntryRecord entry = readEntry(k);
      if (entry.firstRecord > 0 && isLineWork(entry.code)) fragmentEntry(entry, nodes, piece, out, head);
    });
  }
  closeFile(kInputIndexFile);
  closeFile(kInputCoordinateFile);
  buildNodeFile(output, out.entryCount);
  closeDataBases();
}

}  // namespace kestrel
