#include "database/node_file.h"

#include <algorithm>
#include <bit>

#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/data_base.h"
#include "database/code_class.h"
#include "database/index_file_format.h"
#include "database/node_file_format.h"
#include "textio/files/random_file.h"
#include "textio/errors/run_error.h"

namespace kestrel {

namespace {

// The table being built: nodes in the order first found, and where each
// position stands in it, by open addressing in a table kept at most half
// full. +0 and -0 find one node.
class NodeTable {
 public:
  void enter(float x, float y) {
    std::uint64_t key = exactPositionKey({x, y});
    std::size_t slot = slotOf(key);
    for (; slots_[slot].node != kNoNode; slot = (slot + 1) & mask_) {
      if (slots_[slot].key != key) continue;
      std::int16_t& endCount = nodes_[slots_[slot].node].endCount;
      if (endCount == kMaxNodes) raiseError(kOverflow);  // a 16-bit endCount is full
      ++endCount;
      return;
    }
    if (nodes_.size() >= static_cast<std::size_t>(kMaxNodes)) raiseError(kOverflow);
    slots_[slot] = {key, static_cast<std::int32_t>(nodes_.size())};
    nodes_.push_back({x, y, 1});
    if (2 * nodes_.size() > slots_.size()) grow();
  }
  std::vector<NodeRecord> takeNodes() { return std::move(nodes_); }

 private:
  struct Slot {
    std::uint64_t key = 0;
    std::int32_t node = kNoNode;
  };
  static constexpr std::int32_t kNoNode = -1;

  // Ends on a grid share long runs of zero bits: the top bits of the key
  // times 2^64 over the golden ratio depend on all 64 of its bits.
  std::size_t slotOf(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(2 * old.size(), Slot{});
    mask_ = slots_.size() - 1;
    --shift_;
    for (const Slot& entry : old) {
      if (entry.node == kNoNode) continue;
      std::size_t slot = slotOf(entry.key);
      while (slots_[slot].node != kNoNode) slot = (slot + 1) & mask_;
      slots_[slot] = entry;
    }
  }

  std::vector<NodeRecord> nodes_;
  std::vector<Slot> slots_ = std::vector<Slot>(64);
  std::size_t mask_ = 63;
  int shift_ = 64 - 6;  // the top log2(slots) bits make the slot
};

}  // namespace

std::vector<NodeRecord> buildNodeTable(const DataBaseFiles& data, float entryCount) {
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
