// The node file of a data base: the distinct positions at which line-work
// ends, with how many ends lie at each, and the builder that makes it for a
// data base just written.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "database/data_base_files.h"
#include "database/node_ends.h"
#include "files/block_file.h"

namespace kestrel {

struct NodeRecord {
  float x = 0;
  float y = 0;
  std::int16_t endCount = 0;
  friend bool operator==(const NodeRecord&, const NodeRecord&) = default;
};

// The node table of a data base just written, from its first `entryCount`
// entries: the ends of its line-work in the order first found, ends matching
// on exactly equal singles (+0 equals -0). More distinct ends than a node file
// can count end the run with Overflow. The record buffers are left holding
// the last records read, as reading each with the record routines leaves them.
// The ends are counted in shares on several threads, from the files as they
// read (see BlockFileView), and the blocks then moved as reading each record
// would move them; where that is not sure to give the same table (record
// numbers that are no whole numbers below 2^24, Overflow) the records are
// read one by one.
// With `inHand`, the ends counted while the entries were written (see
// appendStagedRuns), the files are not read for them, only their blocks
// moved; where those ends are not complete, the files are read.
std::vector<NodeRecord> buildNodeTable(const DataBaseFiles& data, float entryCount,
                                       const NodeEnds* inHand = nullptr);
// The three ways: record by record through the record buffers; in shares;
// and from ends in hand. The last two give none where only the first can say
// what happens.
std::vector<NodeRecord> buildNodeTableRecordByRecord(const DataBaseFiles& data, float entryCount);
std::optional<std::vector<NodeRecord>> buildNodeTableInShares(const DataBaseFiles& data, float entryCount);
std::optional<std::vector<NodeRecord>> buildNodeTableFromEnds(const DataBaseFiles& data, float entryCount,
                                                              const NodeEnds& inHand);

// What the node builder's reading of the first `entryCount` entries of a
// data base just written does to its files, for a writer that counted the
// ends itself: the blocks the reading moves and the record buffers it
// leaves. False, having done nothing, where only reading record by record
// can say what happens.
bool moveBlocksAsReadBack(const DataBaseFiles& data, float entryCount);
// The same moves, from the blocks the writer of the entries recorded (see
// appendStagedRuns) instead of reading the files; false, having done
// nothing, where those do not cover the entries.
bool moveBlocksAsRecorded(const DataBaseFiles& data, float entryCount, const NodeEnds& recorded);

// The node file of a data base: base name + ".NOD", 10-byte records.
RandomFile openNodeFile(SharedBlockFiles& shared, const std::string& baseName,
                        FileAccess access = FileAccess::kReadWrite);

// The nodeCount of record 1 and nodes 1 to nodeCount (none when it is below 1).
std::vector<NodeRecord> readNodeFile(RandomFile& file, std::int16_t& nodeCount);
// Writes node records 2 onward, then record 1 with `nodeCount` and eight spaces.
void writeNodeFile(RandomFile& file, std::int16_t nodeCount, std::span<const NodeRecord> nodes);

}  // namespace kestrel
