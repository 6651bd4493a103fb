// Appending output entries in long runs that other threads have prepared:
// for each run of input entries a worker lays out the output positions and
// the pieces (output entries) they make, and this thread writes them in
// order, numbering the entries and their records as it goes. Every block of
// the output is loaded, and every changed block written out, just where
// writing each record with the record routines would do it, so a failure
// leaves the files as those routines leave them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "database/data_base_files.h"
#include "database/last_records.h"
#include "database/node_ends.h"
#include "database/ordered_counts.h"
#include "database/parallel_work.h"
#include "errors/stop_token.h"
#include "files/block_file.h"

namespace kestrel {

// One output entry of a run: `count` positions (at least 0) that follow
// those of the run's pieces before it, and the code, valueA and valueB bytes
// of the input entry it comes from, as the input index record holds them.
// `lineWork`: an entry whose ends the node builder counts.
struct StagedPiece {
  std::int16_t count = 0;
  bool lineWork = false;
  std::uint8_t codeAndValues[12] = {};
};

// What a worker made of input entries `begin` up to `end`: the positions of
// its pieces, encoded, one after the other; the pieces; and `end`, where the
// run stops short when an entry needs the record routines, or, when `full`,
// where its positions grew past kStagedRunLimit and the rest is staged anew.
inline constexpr std::size_t kStagedRunLimit = 1 << 20;
struct StagedRun {
  std::vector<std::uint8_t> positions;
  std::vector<StagedPiece> pieces;
  std::uint32_t end = 0;
  bool full = false;
  // The input records read last (index, coordinate), for the record buffers.
  LastEntryRecord entryRead;
  LastPositionRecord positionRead;
  // Memory for stagings that read their input into memory of their own
  // (see WindowedReads), kept from run to run.
  std::vector<std::uint8_t> entryWindow;
  std::vector<std::uint8_t> positionWindow;
  // For appends that count the ends of their line-work in hand: the ends of
  // the run's line-work pieces in the order first found, and whether every
  // one of them is in hand (a line-work piece of no positions has its ends
  // in records the run does not hold).
  OrderedCounts ends;
  bool endsInHand = true;
  // Counts the ends of a line-work piece, given its first and last
  // coordinate records as staged.
  void enterEnds(const std::uint8_t* first, const std::uint8_t* last) {
    if (!endsInHand) return;
    for (Position end : {decodePosition(first), decodePosition(last)}) ++ends.countOf(exactPositionKey(end), end);
    if (ends.size() > static_cast<std::size_t>(kMaxNodes)) endsInHand = false;
  }
};

struct AppendCounters {
  float entryCount = 0;
  float lastUsedRecord = 0;
};

// Rewrite of the index header after each piece, as fragmenting does: its
// secondValue; none when the header is not rewritten.
struct HeaderAfterPieces {
  bool rewrite = false;
  float secondValue = 0;
};

// What appendStagedRuns is to do.
struct StagedAppendWork {
  // The input entries 1 to `passes`, in runs of `entriesPerRun` (the first
  // few shorter, so that writing starts soon after the workers do).
  std::uint32_t passes = 0;
  std::uint32_t entriesPerRun = 1;
  // At most this many threads stage: the writing on the calling thread
  // bounds the whole, and a staging as cheap as a copy keeps it fed with a
  // few, which more would only keep from memory and the kernel's locks.
  int mostWorkers = 1;
  HeaderAfterPieces header;
  // Fills a run on a worker thread (`run` may hold an earlier run's memory).
  std::function<void(std::uint32_t begin, std::uint32_t end, StagedRun& run)> stage;
  // Does entry k on the calling thread through the record routines (and
  // whatever they raise), for the entries a run stops short of; it keeps the
  // counters itself. Where the record numbers of the output would reach
  // 2^24, the rest of the entries go to `plain` as well.
  std::function<void(std::uint32_t k)> plain;
  // Where given, the runs' ends (StagedRun::enterEnds) are put together in
  // order there, with the blocks that reading them back would reach, so that
  // the node builder need not read the output (see buildNodeTable); an entry
  // done by `plain`, or ends not in hand, leave it not complete. Where its
  // endsFromRuns is false, only the blocks are recorded.
  NodeEnds* inHand = nullptr;
  // Where given, runs on a worker once the workers have staged their last
  // run, while the calling thread may still write runs; a run staged anew in
  // parts there (see StagedRun::full) may come after it.
  std::function<void()> afterStaging;
  // Looked at before each run is written, as loading the input's blocks would.
  StopToken stop;
  // Where given, told after each run is written: the input entries up to
  // `done` are.
  std::function<void(std::uint32_t done)> written;
};

// The threads appendStagedRuns stages `passes` entries on.
inline int stagingWorkers(std::uint32_t passes, std::uint32_t entriesPerRun, int mostWorkers) {
  return partsFor(passes, entriesPerRun, std::max(mostWorkers, 1));
}

// Writes the output entries of the work's runs in order, numbered on from
// `counters`, which it keeps.
void appendStagedRuns(const DataBaseFiles& in, const DataBaseFiles& out, const StagedAppendWork& work,
                      AppendCounters& counters);

}  // namespace kestrel
