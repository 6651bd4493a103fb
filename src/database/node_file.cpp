#include "database/node_file.h"

#include <algorithm>
#include <bit>
#include <unordered_map>

#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/data_base.h"
#include "database/file_numbers.h"
#include "database/code_class.h"
#include "database/index_file_format.h"
#include "database/node_file_format.h"
#include "database/random_file.h"
#include "textio/run_error.h"

namespace kestrel {

namespace {

// The table being built: nodes in the order first found, and where each
// position stands in it. Adding 0.0f turns -0 into +0, so both find one node.
class NodeTable {
 public:
  void enter(float x, float y) {
    auto [slot, added] = index_.try_emplace(keyOf(x, y), nodes_.size());
    if (!added) {
      std::int16_t& endCount = nodes_[slot->second].endCount;
      if (endCount == kMaxNodes) raiseError(kOverflow);  // a 16-bit endCount is full
      ++endCount;
      return;
    }
    if (nodes_.size() >= static_cast<std::size_t>(kMaxNodes)) raiseError(kOverflow);
    nodes_.push_back({x, y, 1});
  }
  const std::vector<NodeRecord>& nodes() const { return nodes_; }

 private:
  static std::uint64_t keyOf(float x, float y) {
    return (std::uint64_t(std::bit_cast<std::uint32_t>(x + 0.0f)) << 32) | std::bit_cast<std::uint32_t>(y + 0.0f);
  }

  std::vector<NodeRecord> nodes_;
  std::unordered_map<std::uint64_t, std::size_t> index_;
};

Position positionAt(RandomFile& coordinates, float record) {
  coordinates.get(record);
  return {decodeMbfSingle(coordinates.buffer().data() + kXOffset),
          decodeMbfSingle(coordinates.buffer().data() + kYOffset)};
}

}  // namespace

void buildNodeFile(const std::string& baseName, float entryCount) {
  NodeTable table;
  RandomFile& index = randomFile(kOutputIndexFile);
  RandomFile& coordinates = randomFile(kOutputCoordinateFile);
  forEachUpTo(entryCount, [&](float k) {
    index.get(k + 1.0f);
    const std::uint8_t* entry = index.buffer().data();
    float firstRecord = decodeMbfSingle(entry + kFirstRecordOffset);
    float lastRecord = decodeMbfSingle(entry + kLastRecordOffset);
    if (!isLineWork(decodeMbfSingle(entry + kCodeOffset))) return;
    Position first = positionAt(coordinates, firstRecord);
    Position last = positionAt(coordinates, lastRecord);
    table.enter(first.x, first.y);
    table.enter(last.x, last.y);
  });
  const auto& nodes = table.nodes();
  writeNodeFile(baseName, static_cast<std::int16_t>(nodes.size()), nodes);
}

std::vector<NodeRecord> readNodeFile(const std::string& baseName, std::int16_t& nodeCount) {
  openRandomFile(kNodeFileNumber, baseName + kNodeExtension, kNodeRecordSize);
  RandomFile& file = randomFile(kNodeFileNumber);
  file.get(1);
  nodeCount = decodeFixed16(file.buffer().data() + kNodeCountOffset);
  std::vector<NodeRecord> nodes;
  for (int i = 1; i <= nodeCount; ++i) {
    file.get(float(i + 1));
    const std::uint8_t* record = file.buffer().data();
    nodes.push_back({decodeMbfSingle(record + kNodeXOffset), decodeMbfSingle(record + kNodeYOffset),
                     decodeFixed16(record + kEndCountOffset)});
  }
  closeFile(kNodeFileNumber);
  return nodes;
}

void writeNodeFile(const std::string& baseName, std::int16_t nodeCount, std::span<const NodeRecord> nodes) {
  openRandomFile(kNodeFileNumber, baseName + kNodeExtension, kNodeRecordSize);
  RandomFile& file = randomFile(kNodeFileNumber);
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
  closeFile(kNodeFileNumber);
}

}  // namespace kestrel
