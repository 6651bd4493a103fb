#include "database/node_file.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <utility>

#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/data_base.h"
#include "database/code_class.h"
#include "database/index_file_format.h"
#include "database/node_file_format.h"
#include "database/parallel_work.h"
#include "textio/files/random_file.h"
#include "textio/errors/run_error.h"

namespace kestrel {

namespace {

// Ends on a grid share long runs of zero bits, so every bit of the key is
// mixed into the top bits that pick the slot (the finishing steps of
// MurmurHash3's 64-bit hash); a plain multiply leaves such keys in clusters.
std::size_t slotOf(std::uint64_t key, int shift) {
  key ^= key >> 33;
  key *= 0xFF51AFD7ED558CCDull;
  key ^= key >> 33;
  key *= 0xC4CEB9FE1A85EC53ull;
  key ^= key >> 33;
  return static_cast<std::size_t>(key >> shift);
}

// Distinct positions in the order first found, each with a count, and where
// each key stands among them, by open addressing in a table kept at most
// half full. +0 and -0 give one key. The count lives in the key's slot, so
// that counting an end already found reaches one place in memory.
class OrderedCounts {
 public:
  // The count of the key, added as 0 with position p when it is new: valid
  // until the next call.
  std::int32_t& countOf(std::uint64_t key, Position p) {
    std::size_t slot = slotOf(key, shift_);
    for (; slots_[slot].node != kNoNode; slot = (slot + 1) & mask_) {
      if (slots_[slot].key == key) return slots_[slot].count;
    }
    return add(key, p, slot);
  }
  std::size_t size() const { return positions_.size(); }
  // In the order first found.
  const std::vector<Position>& positions() const { return positions_; }
  std::vector<std::uint64_t> keys() const { return byNode<std::uint64_t>(&Slot::key); }
  std::vector<std::int32_t> counts() const { return byNode<std::int32_t>(&Slot::count); }

 private:
  struct Slot {
    std::uint64_t key = 0;
    std::int32_t node = kNoNode;
    std::int32_t count = 0;
  };
  static constexpr std::int32_t kNoNode = -1;

  [[gnu::noinline]] std::int32_t& add(std::uint64_t key, Position p, std::size_t slot) {
    slots_[slot] = {key, static_cast<std::int32_t>(positions_.size()), 0};
    positions_.push_back(p);
    if (2 * positions_.size() <= slots_.size()) return slots_[slot].count;
    grow();
    return countOf(key, p);
  }

  template <class Value, class Field>
  std::vector<Value> byNode(Field Slot::*field) const {
    std::vector<Value> values(positions_.size());
    for (const Slot& slot : slots_) {
      if (slot.node != kNoNode) values[static_cast<std::size_t>(slot.node)] = slot.*field;
    }
    return values;
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(2 * old.size(), Slot{});
    mask_ = slots_.size() - 1;
    --shift_;
    for (const Slot& entry : old) {
      if (entry.node == kNoNode) continue;
      std::size_t slot = slotOf(entry.key, shift_);
      while (slots_[slot].node != kNoNode) slot = (slot + 1) & mask_;
      slots_[slot] = entry;
    }
  }

  std::vector<Position> positions_;
  std::vector<Slot> slots_ = std::vector<Slot>(64);
  std::size_t mask_ = 63;
  int shift_ = 64 - 6;  // the top log2(slots) bits make the slot
};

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

// The ends of one share of the entries, counted in the order first found;
// not complete when the share holds what only the record-by-record builder
// decides (a record number that is no whole number below 2^24, more nodes
// than a node file counts).
struct ShareEnds {
  OrderedCounts counts;
  bool complete = true;
  // The blocks that reading the share's records reaches, in order: a block
  // of the index file, or of the coordinate file, reached again right after
  // itself moves nothing and is left out.
  struct Touch {
    bool coordinates;
    std::uint64_t offset;
    std::uint32_t length;
  };
  std::vector<Touch> touches;
  float lastCoordinateRecord = 0;  // of the share's last line-work entry, 0 for none
};

constexpr std::uint64_t kBlock = 64 * 1024;

// Adds the blocks a read of [offset, offset + length) reaches, unless it
// reaches only the block `last` that the file reached before.
[[gnu::noinline]] void addTouch(ShareEnds& ends, bool coordinates, std::uint64_t offset, std::uint32_t length,
                                std::uint64_t& last) {
  ends.touches.push_back({coordinates, offset, length});
  last = (offset + length - 1) / kBlock;
}
inline void noteTouch(ShareEnds& ends, bool coordinates, std::uint64_t offset, std::uint32_t length,
                      std::uint64_t& last) {
  if (offset / kBlock == last && (offset + length - 1) / kBlock == last) return;
  addTouch(ends, coordinates, offset, length, last);
}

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

void countShare(const BlockFileView& entryView, const BlockFileView& positionView, Share share, ShareEnds& ends) {
  BlockReader entries(entryView);
  BlockReader positions(positionView);
  std::uint8_t spare[kIndexRecordSize];
  std::uint8_t spareFirst[kCoordinateRecordSize];
  std::uint8_t spareLast[kCoordinateRecordSize];
  constexpr std::uint64_t kNone = ~std::uint64_t{0};
  std::uint64_t lastIndexBlock = kNone;
  std::uint64_t lastCoordinateBlock = kNone;
  for (std::uint64_t k = share.begin + 1; k <= share.end; ++k) {
    noteTouch(ends, false, k * kIndexRecordSize, kIndexRecordSize, lastIndexBlock);
    const std::uint8_t* entry = entries.recordAt(k * kIndexRecordSize, kIndexRecordSize, spare);
    if (!isLineWork(decodeMbfSingle(entry + kCodeOffset))) continue;
    float firstRecord = decodeMbfSingle(entry + kFirstRecordOffset);
    float lastRecord = decodeMbfSingle(entry + kLastRecordOffset);
    if (!isWholeRecordNumber(firstRecord) || !isWholeRecordNumber(lastRecord)) {
      ends.complete = false;
      return;
    }
    ends.lastCoordinateRecord = lastRecord;
    std::uint64_t firstOffset = coordinateOffset(firstRecord);
    noteTouch(ends, true, firstOffset, kCoordinateRecordSize, lastCoordinateBlock);
    Position first = decodePosition(positions.recordAt(firstOffset, kCoordinateRecordSize, spareFirst));
    std::uint64_t lastOffset = coordinateOffset(lastRecord);
    noteTouch(ends, true, lastOffset, kCoordinateRecordSize, lastCoordinateBlock);
    Position last = decodePosition(positions.recordAt(lastOffset, kCoordinateRecordSize, spareLast));
    ++ends.counts.countOf(exactPositionKey(first), first);
    ++ends.counts.countOf(exactPositionKey(last), last);
    if (ends.counts.size() > static_cast<std::size_t>(kMaxNodes)) {
      ends.complete = false;
      return;
    }
  }
}

// The shares' counts put together in order: as entering every end in turn,
// or none when the plain builder would end the run with Overflow.
std::optional<OrderedCounts> joinShares(const std::vector<ShareEnds>& shares) {
  OrderedCounts all;
  for (const ShareEnds& share : shares) {
    if (!share.complete) return std::nullopt;
    std::vector<std::uint64_t> keys = share.counts.keys();
    std::vector<std::int32_t> counts = share.counts.counts();
    for (std::size_t i = 0; i < keys.size(); ++i) {
      std::int32_t& count = all.countOf(keys[i], share.counts.positions()[i]);
      count += counts[i];
      if (count > kMaxNodes || all.size() > static_cast<std::size_t>(kMaxNodes)) return std::nullopt;
    }
  }
  return all;
}

// What reading the records of entries 1 to `passes` and of their ends does
// to the blocks of the two files, and to their record buffers.
void touchAsRead(RandomFile& index, RandomFile& coordinates, const BlockFileView& entries,
                 const BlockFileView& positions, std::uint64_t passes, const std::vector<ShareEnds>& shares) {
  float lastCoordinateRecord = 0;
  for (const ShareEnds& share : shares) {
    for (const ShareEnds::Touch& touch : share.touches) {
      (touch.coordinates ? coordinates : index).blocks().touch(touch.offset, touch.length);
    }
    if (share.lastCoordinateRecord != 0) lastCoordinateRecord = share.lastCoordinateRecord;
  }
  if (passes > 0) entries.read(passes * kIndexRecordSize, index.buffer());
  if (lastCoordinateRecord != 0) positions.read(coordinateOffset(lastCoordinateRecord), coordinates.buffer());
}

}  // namespace

std::optional<std::vector<NodeRecord>> buildNodeTableInShares(const DataBaseFiles& data, float entryCount) {
  RandomFile& index = data.index;
  RandomFile& coordinates = data.coordinates;
  if (index.recordLength() != kIndexRecordSize || coordinates.recordLength() != kCoordinateRecordSize ||
      index.sharesFileWith(coordinates)) {
    return std::nullopt;
  }
  if (!(entryCount >= 1)) return std::vector<NodeRecord>{};
  // Beyond this the entry counter, or the record number after it, stops being exact.
  if (!(entryCount < 16777215.0f)) return std::nullopt;
  auto passes = static_cast<std::uint64_t>(entryCount);
  BlockFileView entries = index.blocks().view();
  BlockFileView positions = coordinates.blocks().view();
  int parts = partsFor(passes, kEntriesPerPart);
  std::vector<ShareEnds> shares(static_cast<std::size_t>(parts));
  runInParallel(parts, [&](int part) {
    countShare(entries, positions, shareOf(passes, parts, part), shares[static_cast<std::size_t>(part)]);
  });
  std::optional<OrderedCounts> all = joinShares(shares);
  if (!all) return std::nullopt;
  touchAsRead(index, coordinates, entries, positions, passes, shares);
  return NodeTable::nodeRecords(*all);
}

std::vector<NodeRecord> buildNodeTable(const DataBaseFiles& data, float entryCount) {
  if (std::optional<std::vector<NodeRecord>> nodes = buildNodeTableInShares(data, entryCount)) return *nodes;
  return buildNodeTableRecordByRecord(data, entryCount);
}

RandomFile openNodeFile(SharedBlockFiles& shared, const std::string& baseName, FileAccess access) {
  return RandomFile(shared.open(baseName + kNodeExtension, access), kNodeRecordSize);
}

std::vector<NodeRecord> readNodeFile(RandomFile& file, std::int16_t& nodeCount) {
  file.get(1);
  nodeCount = decodeFixed16(file.buffer().data() + kNodeCountOffset);
  std::vector<NodeRecord> nodes;
  for (int i = 1; i <= nodeCount; ++i) {
    file.get(float(i + 1));
    const std::uint8_t* record = file.buffer().data();
    nodes.push_back({decodeMbfSingle(record + kNodeXOffset), decodeMbfSingle(record + kNodeYOffset),
                     decodeFixed16(record + kEndCountOffset)});
  }
  return nodes;
}

void writeNodeFile(RandomFile& file, std::int16_t nodeCount, std::span<const NodeRecord> nodes) {
  std::uint8_t* record = file.buffer().data();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    encodeMbfSingle(nodes[i].x, record + kNodeXOffset);
    encodeMbfSingle(nodes[i].y, record + kNodeYOffset);
    encodeFixed16(nodes[i].endCount, record + kEndCountOffset);
    file.put(float(i + 2));
  }
  encodeFixed16(nodeCount, record + kNodeCountOffset);
  std::fill_n(record + kNodeHeaderPadOffset, kNodeRecordSize - kNodeHeaderPadOffset, std::uint8_t{' '});
  file.put(1);
}

}  // namespace kestrel
