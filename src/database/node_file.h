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
#include "errors/run_error.h"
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
//
// The plain way reads the records one by one through the record buffers.
// The other ways, each kept where it is faster, give the very table and leave
// the blocks of the files and the record buffers as the plain way does, or
// else nothing, having done nothing, where only the plain way can say what
// happens (record numbers that are no whole numbers below 2^24, Overflow).
std::vector<NodeRecord> buildNodeTableRecordByRecord(const DataBaseFiles& data, float entryCount);

class NodeTableWay {
 public:
  virtual ~NodeTableWay() = default;
  virtual std::optional<std::vector<NodeRecord>> table(const DataBaseFiles& data, float entryCount) const = 0;
};

// The ends counted in shares on several threads, from the files as they
// read (see BlockFileView), and the blocks then moved as reading each record
// would move them.
class NodesInShares final : public NodeTableWay {
 public:
  std::optional<std::vector<NodeRecord>> table(const DataBaseFiles& data, float entryCount) const override;
};

// The ends counted while the entries were written (see appendStagedRuns):
// the files are not read for them, only their blocks moved.
class NodesFromEnds final : public NodeTableWay {
 public:
  explicit NodesFromEnds(const NodeEnds& inHand) : inHand_(inHand) {}
  std::optional<std::vector<NodeRecord>> table(const DataBaseFiles& data, float entryCount) const override;

 private:
  const NodeEnds& inHand_;
};

// The table by the first of these ways that gives one: `first` when given
// (the writer's own count), in shares, then record by record.
std::vector<NodeRecord> buildNodeTable(const DataBaseFiles& data, float entryCount,
                                       const NodeTableWay* first = nullptr);

// For a reader that reports what the builder would do instead of ending with
// it: the table, or the error the builder would end the run with.
struct NodeTableOutcome {
  std::vector<NodeRecord> nodes;
  std::optional<RunError> failure;
};
NodeTableOutcome tryBuildNodeTable(const DataBaseFiles& data, float entryCount);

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

// The node file of the data base the menu names `baseName` (menuDataBasePaths), 10-byte records.
RandomFile openNodeFile(SharedBlockFiles& shared, const std::string& baseName,
                        FileAccess access = FileAccess::kReadWrite);

// The nodeCount of record 1 and nodes 1 to nodeCount (none when it is below 1).
std::vector<NodeRecord> readNodeFile(RandomFile& file, std::int16_t& nodeCount);

// The nodes a judging reader reads of a node file of `bytes` whose record 1
// holds `nodeCount`: none for a count below 1, none past the whole records.
std::int64_t nodesOnDisk(std::int16_t nodeCount, std::uint64_t bytes);
// Node record `record` (kNodeRecordSize bytes) as it stands in the file.
NodeRecord decodeNode(const std::uint8_t* record);
// Those nodes, for a reader of a node file open for reading alone.
std::vector<NodeRecord> readNodesOnDisk(RandomFile& file);
// Writes node records 2 onward, then record 1 with `nodeCount` and eight spaces.
void writeNodeFile(RandomFile& file, std::int16_t nodeCount, std::span<const NodeRecord> nodes);

}  // namespace kestrel
