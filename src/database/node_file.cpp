#include "database/node_file.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <utility>

#include "database/code_class.h"
#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/data_base.h"
#include "database/data_base_paths.h"
#include "database/index_file_format.h"
#include "database/node_file_format.h"
#include "database/ordered_counts.h"
#include "database/parallel_work.h"
#include "errors/run_error.h"
#include "files/random_file.h"

namespace kestrel {

namespace {

// The table being built, one end at a time: a node file counts at most
// kMaxNodes nodes, and an endCount at most kMaxNodes ends.
class NodeTable {
 public:
  void enter(float x, float y) {
    std::int32_t& count = counts_.countOf(exactPositionKey({x, y}), {x, y});
    if (count == kMaxNodes || counts_.size() > static_cast<std::size_t>(kMaxNodes)) raiseError(kOverflow);
    ++count;
  }
  std::vector<NodeRecord> takeNodes() const { return nodeRecords(counts_); }

  static std::vector<NodeRecord> nodeRecords(const OrderedCounts& counts) {
    std::vector<NodeRecord> records;
    records.reserve(counts.size());
    std::vector<std::int32_t> ends = counts.counts();
    for (std::size_t i = 0; i < ends.size(); ++i) {
      const Position& p = counts.positions()[i];
      records.push_back({p.x, p.y, static_cast<std::int16_t>(ends[i])});
    }
    return records;
  }

 private:
  OrderedCounts counts_;
};

}  // namespace

std::vector<NodeRecord> buildNodeTableRecordByRecord(const DataBaseFiles& data, float entryCount) {
  NodeTable table;
  RandomFile& index = data.index;
  RandomFile& coordinates = data.coordinates;
  // Records are read in place, and the two record buffers filled at the end
  // with the last records read, as reading each one with get() leaves them.
  // Two names of one file on disk share blocks: there every read is a get().
  bool inPlace = !index.sharesFileWith(coordinates);
  RecordsToRead entries(index);
  RecordsToRead positions(coordinates);
  auto recordOf = [inPlace](RandomFile& file, RecordsToRead& held, float n) {
    if (inPlace && isWholeRecordNumber(n)) {
      if (const std::uint8_t* record = held.at(static_cast<std::uint32_t>(n))) return record;
    }
    held.forget();  // the general path may load a block
    file.get(n);
    return static_cast<const std::uint8_t*>(file.buffer().data());
  };
  float lastIndexRecord = 0;  // 0: none read
  float lastCoordinateRecord = 0;
  forEachUpTo(entryCount, [&](float k) {
    lastIndexRecord = k + 1.0f;
    const std::uint8_t* entry = recordOf(index, entries, lastIndexRecord);
    if (!isLineWork(decodeMbfSingle(entry + kCodeOffset))) return;
    float firstRecord = decodeMbfSingle(entry + kFirstRecordOffset);
    float lastRecord = decodeMbfSingle(entry + kLastRecordOffset);
    Position first = decodePosition(recordOf(coordinates, positions, firstRecord));
    Position last = decodePosition(recordOf(coordinates, positions, lastRecord));
    lastCoordinateRecord = lastRecord;
    table.enter(first.x, first.y);
    table.enter(last.x, last.y);
  });
  // The blocks of these records are still held: these gets load nothing.
  if (inPlace && lastIndexRecord != 0) index.get(lastIndexRecord);
  if (inPlace && lastCoordinateRecord != 0) coordinates.get(lastCoordinateRecord);
  return table.takeNodes();
}

namespace {

// Entries up to this many a part are not worth a thread of their own.
constexpr std::uint64_t kEntriesPerPart = 1 << 16;

constexpr std::uint64_t kBlock = 64 * 1024;

// Records of a view as recordAt gives them, with the question of where they
// lie asked once a block: a block wholly in place in the mapping is read
// there, and records of any other block, or across two, are read as
// recordAt reads them.
class BlockReader {
 public:
  explicit BlockReader(const BlockFileView& view) : view_(view) {}
  const std::uint8_t* recordAt(std::uint64_t offset, std::size_t length, std::uint8_t* spare) {
    std::uint64_t block = offset / kBlock;
    std::size_t within = static_cast<std::size_t>(offset % kBlock);
    if (within + length <= kBlock) {
      if (block != block_) {
        block_ = block;
        base_ = view_.at(block * kBlock, kBlock);
      }
      if (base_) return base_ + within;
    }
    return view_.recordAt(offset, length, spare);
  }

 private:
  const BlockFileView& view_;
  std::uint64_t block_ = ~std::uint64_t{0};
  const std::uint8_t* base_ = nullptr;  // block block_ in place, or none
};

std::uint64_t coordinateOffset(float record) {
  return RandomFile::offsetOfRecord(static_cast<std::uint32_t>(record), kCoordinateRecordSize);
}

// The ends of a share of the entries, and the blocks reading them reaches;
// only the blocks when not `countEnds`.
void countShare(const BlockFileView& entryView, const BlockFileView& positionView, Share share, NodeEnds& ends,
                bool countEnds) {
  BlockReader entries(entryView);
  BlockReader positions(positionView);
  std::uint8_t spare[kIndexRecordSize];
  std::uint8_t spareFirst[kCoordinateRecordSize];
  std::uint8_t spareLast[kCoordinateRecordSize];
  for (std::uint64_t k = share.begin + 1; k <= share.end; ++k) {
    ends.readEntry(k);
    const std::uint8_t* entry = entries.recordAt(k * kIndexRecordSize, kIndexRecordSize, spare);
    if (!isLineWork(decodeMbfSingle(entry + kCodeOffset))) continue;
    float firstRecord = decodeMbfSingle(entry + kFirstRecordOffset);
    float lastRecord = decodeMbfSingle(entry + kLastRecordOffset);
    if (!isWholeRecordNumber(firstRecord) || !isWholeRecordNumber(lastRecord)) {
      ends.complete = false;
      return;
    }
    ends.lastCoordinateRecord = lastRecord;
    ends.readEnd(firstRecord);
    if (!countEnds) {
      ends.readEnd(lastRecord);
      continue;
    }
    Position first =
        decodePosition(positions.recordAt(coordinateOffset(firstRecord), kCoordinateRecordSize, spareFirst));
    ends.readEnd(lastRecord);
    Position last = decodePosition(positions.recordAt(coordinateOffset(lastRecord), kCoordinateRecordSize, spareLast));
    ends.enter(first);
    ends.enter(last);
    if (ends.beyondNodeFile()) {
      ends.complete = false;
      return;
    }
  }
}

// The shares' counts put together in order: as entering every end in turn,
// or none when the plain builder would end the run with Overflow.
std::optional<OrderedCounts> joinShares(const std::vector<const NodeEnds*>& shares) {
  NodeEnds all;
  for (const NodeEnds* share : shares) {
    if (!share->complete) return std::nullopt;
    all.join(share->counts);
    if (!all.complete) return std::nullopt;
  }
  return std::move(all.counts);
}

// What reading the records of entries 1 to `passes` and of their ends does
// to the blocks of the two files, and to their record buffers.
void touchAsRead(RandomFile& index, RandomFile& coordinates, const BlockFileView& entries,
                 const BlockFileView& positions, std::uint64_t passes, const std::vector<const NodeEnds*>& shares) {
  float lastCoordinateRecord = 0;
  for (const NodeEnds* part : shares) {
    const NodeEnds& share = *part;
    for (const NodeEnds::Touch& touch : share.touches) {
      (touch.coordinates ? coordinates : index).blocks().touch(touch.offset, touch.length);
    }
    if (share.lastCoordinateRecord != 0) lastCoordinateRecord = share.lastCoordinateRecord;
  }
  if (passes > 0) entries.read(passes * kIndexRecordSize, index.buffer());
  if (lastCoordinateRecord != 0) positions.read(coordinateOffset(lastCoordinateRecord), coordinates.buffer());
}

// Whether the ends may be counted other than record by record: files of
// their record lengths, on two files on disk, an entry counter that stays exact.
bool countableOtherwise(const DataBaseFiles& data, float entryCount) {
  return data.index.recordLength() == kIndexRecordSize && data.coordinates.recordLength() == kCoordinateRecordSize &&
         !data.index.sharesFileWith(data.coordinates) && !(entryCount >= 16777215.0f);
}

// countShare on the shares of entries 1 to `passes`, on several threads.
std::vector<NodeEnds> countInShares(const BlockFileView& entries, const BlockFileView& positions,
                                    std::uint64_t passes, bool countEnds) {
  int parts = partsFor(passes, kEntriesPerPart);
  std::vector<NodeEnds> shares(static_cast<std::size_t>(parts));
  runInParallel(parts, [&](int part) {
    countShare(entries, positions, shareOf(passes, parts, part), shares[static_cast<std::size_t>(part)], countEnds);
  });
  return shares;
}

std::vector<const NodeEnds*> inOrder(const std::vector<NodeEnds>& shares) {
  std::vector<const NodeEnds*> pointers;
  for (const NodeEnds& share : shares) pointers.push_back(&share);
  return pointers;
}

}  // namespace

std::optional<std::vector<NodeRecord>> NodesInShares::table(const DataBaseFiles& data, float entryCount) const {
  RandomFile& index = data.index;
  RandomFile& coordinates = data.coordinates;
  if (!countableOtherwise(data, entryCount)) return std::nullopt;
  if (!(entryCount >= 1)) return std::vector<NodeRecord>{};
  auto passes = static_cast<std::uint64_t>(entryCount);
  BlockFileView entries = index.blocks().view();
  BlockFileView positions = coordinates.blocks().view();
  std::vector<NodeEnds> shares = countInShares(entries, positions, passes, true);
  std::optional<OrderedCounts> all = joinShares(inOrder(shares));
  if (!all) return std::nullopt;
  touchAsRead(index, coordinates, entries, positions, passes, inOrder(shares));
  return NodeTable::nodeRecords(*all);
}

bool moveBlocksAsRecorded(const DataBaseFiles& data, float entryCount, const NodeEnds& recorded) {
  if (!recorded.complete || !countableOtherwise(data, entryCount) || !(entryCount >= 1)) return false;
  auto passes = static_cast<std::uint64_t>(entryCount);
  if (passes != recorded.entries) return false;
  touchAsRead(data.index, data.coordinates, data.index.blocks().view(), data.coordinates.blocks().view(), passes,
              {&recorded});
  return true;
}

// The blocks are found on several threads, changing nothing, and moved
// afterwards; the views are taken before any block moves, as the builder
// takes them.
bool moveBlocksAsReadBack(const DataBaseFiles& data, float entryCount) {
  if (!countableOtherwise(data, entryCount)) return false;
  if (!(entryCount >= 1)) return true;
  auto passes = static_cast<std::uint64_t>(entryCount);
  BlockFileView entries = data.index.blocks().view();
  BlockFileView positions = data.coordinates.blocks().view();
  std::vector<NodeEnds> shares = countInShares(entries, positions, passes, false);
  for (const NodeEnds& share : shares) {
    if (!share.complete) return false;
  }
  touchAsRead(data.index, data.coordinates, entries, positions, passes, inOrder(shares));
  return true;
}

std::optional<std::vector<NodeRecord>> NodesFromEnds::table(const DataBaseFiles& data, float entryCount) const {
  const NodeEnds& inHand = inHand_;
  if (!inHand.complete || !countableOtherwise(data, entryCount)) return std::nullopt;
  if (!(entryCount >= 1)) return std::nullopt;
  auto passes = static_cast<std::uint64_t>(entryCount);
  if (passes != inHand.entries) return std::nullopt;
  // One share, in order already: joining it checks the counts.
  std::vector<const NodeEnds*> shares{&inHand};
  std::optional<OrderedCounts> counts = joinShares(shares);
  if (!counts) return std::nullopt;
  touchAsRead(data.index, data.coordinates, data.index.blocks().view(), data.coordinates.blocks().view(), passes,
              shares);
  return NodeTable::nodeRecords(*counts);
}

std::vector<NodeRecord> buildNodeTable(const DataBaseFiles& data, float entryCount, const NodeTableWay* first) {
  if (first) {
    if (std::optional<std::vector<NodeRecord>> nodes = first->table(data, entryCount)) return std::move(*nodes);
  }
  if (std::optional<std::vector<NodeRecord>> nodes = NodesInShares().table(data, entryCount)) return std::move(*nodes);
  return buildNodeTableRecordByRecord(data, entryCount);
}

NodeTableOutcome tryBuildNodeTable(const DataBaseFiles& data, float entryCount) {
  NodeTableOutcome outcome;
  try {
    outcome.nodes = buildNodeTable(data, entryCount);
  } catch (const RunError& failure) {
    outcome.failure = failure;
  }
  return outcome;
}

RandomFile openNodeFile(SharedBlockFiles& shared, const std::string& baseName, FileAccess access) {
  return RandomFile(shared.open(menuDataBasePaths(baseName).nodes, access), kNodeRecordSize);
}

NodeRecord decodeNode(const std::uint8_t* record) {
  return {decodeMbfSingle(record + kNodeXOffset), decodeMbfSingle(record + kNodeYOffset),
          decodeFixed16(record + kEndCountOffset)};
}

std::vector<NodeRecord> readNodeFile(RandomFile& file, std::int16_t& nodeCount) {
  file.get(1);
  nodeCount = decodeFixed16(file.buffer().data() + kNodeCountOffset);
  std::vector<NodeRecord> nodes;
  if (nodeCount < 1) return nodes;
  if (file.recordLength() != kNodeRecordSize) {
    for (int i = 1; i <= nodeCount; ++i) {
      file.get(float(i + 1));
      nodes.push_back(decodeNode(file.buffer().data()));
    }
    return nodes;
  }
  // Records 2 to nodeCount + 1 in one read, which loads the blocks in the
  // order reading them one by one does; the record buffer is left holding
  // the last, as that reading leaves it.
  std::size_t count = static_cast<std::size_t>(nodeCount);
  std::vector<std::uint8_t> records(count * kNodeRecordSize);
  file.blocks().read(RandomFile::offsetOfRecord(2, kNodeRecordSize), records);
  nodes.reserve(count);
  for (std::size_t i = 0; i < count; ++i) nodes.push_back(decodeNode(records.data() + i * kNodeRecordSize));
  std::copy_n(records.end() - kNodeRecordSize, kNodeRecordSize, file.buffer().begin());
  return nodes;
}

std::int64_t nodesOnDisk(std::int16_t nodeCount, std::uint64_t bytes) {
  std::uint64_t whole = bytes / kNodeRecordSize;
  std::uint64_t held = whole > 0 ? whole - 1 : 0;
  if (nodeCount < 1) return 0;
  return std::int64_t(std::min<std::uint64_t>(std::uint64_t(nodeCount), held));
}

std::vector<NodeRecord> readNodesOnDisk(RandomFile& file) {
  std::vector<NodeRecord> nodes;
  if (file.blocks().size() < kNodeRecordSize) return nodes;
  file.get(1);
  std::int64_t count = nodesOnDisk(decodeFixed16(file.buffer().data() + kNodeCountOffset), file.blocks().size());
  if (count == 0) return nodes;
  std::vector<std::uint8_t> records(std::size_t(count) * kNodeRecordSize);
  file.blocks().read(RandomFile::offsetOfRecord(2, kNodeRecordSize), records);
  for (std::size_t i = 0; i < std::size_t(count); ++i) nodes.push_back(decodeNode(records.data() + i * kNodeRecordSize));
  return nodes;
}

void writeNodeFile(RandomFile& file, std::int16_t nodeCount, std::span<const NodeRecord> nodes) {
  std::uint8_t* record = file.buffer().data();
  auto encode = [](const NodeRecord& node, std::uint8_t* to) {
    encodeMbfSingle(node.x, to + kNodeXOffset);
    encodeMbfSingle(node.y, to + kNodeYOffset);
    encodeFixed16(node.endCount, to + kEndCountOffset);
  };
  std::size_t fit = 0;  // the nodes before the first that cannot be encoded
  if (file.recordLength() == kNodeRecordSize) {
    while (fit < nodes.size() && encodableAsMbf(nodes[fit].x) && encodableAsMbf(nodes[fit].y)) ++fit;
  }
  if (fit > 0) {
    // Those in one write, which loads and writes out the blocks in the order
    // writing them one by one does.
    std::vector<std::uint8_t> records(fit * kNodeRecordSize);
    for (std::size_t i = 0; i < fit; ++i) encode(nodes[i], records.data() + i * kNodeRecordSize);
    file.blocks().write(RandomFile::offsetOfRecord(2, kNodeRecordSize), records);
  }
  for (std::size_t i = fit; i < nodes.size(); ++i) {
    encode(nodes[i], record);
    file.put(float(i + 2));
  }
  encodeFixed16(nodeCount, record + kNodeCountOffset);
  std::fill_n(record + kNodeHeaderPadOffset, kNodeRecordSize - kNodeHeaderPadOffset, std::uint8_t{' '});
  file.put(1);
}

}  // namespace kestrel
