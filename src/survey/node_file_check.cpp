#include "survey/node_file_check.h"

#include <algorithm>
#include <cstring>

#include "database/coding.h"
#include "database/node_file_format.h"
#include "errors/run_error.h"

namespace kestrel::survey {

namespace {

// The builder's table, or none after a finding that says why it cannot be had.
const std::vector<NodeRecord>* builtNodes(const NodeTableOutcome& built, float builderBlocker,
                                          std::vector<Finding>& findings) {
  if (builderBlocker > 0) {
    findings.push_back({FindingKind::kNodeBuilderFails, 0, builderBlocker, double(kBadRecordNumber)});
    return nullptr;
  }
  if (!built.failure) return &built.nodes;
  // Record numbers it cannot read, more distinct ends, or more ends at one
  // node, than 16 bits count: the builder would end the run, which for a
  // data base being checked is a fault to report.
  int number = built.failure->number();
  if (number != kOverflow && number != kBadRecordNumber) throw *built.failure;
  findings.push_back({FindingKind::kNodeBuilderFails, 0, 0, double(number)});
  return nullptr;
}

bool recordHoldsNode(RandomFile& file, std::size_t number, const NodeRecord& node) {
  std::uint8_t expected[kNodeRecordSize];
  encodeMbfSingle(node.x, expected + kNodeXOffset);
  encodeMbfSingle(node.y, expected + kNodeYOffset);
  encodeFixed16(node.endCount, expected + kEndCountOffset);
  file.get(float(number + 1));
  return std::memcmp(file.buffer().data(), expected, kNodeRecordSize) == 0;
}

NodeFileState compareNodeFile(RandomFile& file, const std::vector<NodeRecord>* table, std::vector<Finding>& findings) {
  NodeFileState state;
  std::uint64_t bytes = file.blocks().size();
  state.bytes = bytes;
  if (bytes < kNodeRecordSize) {
    findings.push_back({FindingKind::kNodeFileNoCount, 0, 0, double(bytes)});
    return state;
  }
  file.get(1);
  const std::uint8_t* first = file.buffer().data();
  std::int16_t nodeCount = decodeFixed16(first + kNodeCountOffset);
  state.nodeCount = nodeCount;
  if (std::any_of(first + kNodeHeaderPadOffset, first + kNodeRecordSize, [](std::uint8_t c) { return c != ' '; })) {
    findings.push_back({FindingKind::kNodePadding});
  }
  std::size_t counted = std::size_t(std::max<std::int16_t>(nodeCount, 0));
  if (bytes < (counted + 1) * kNodeRecordSize) {
    findings.push_back({FindingKind::kNodeFileShort, 0, 0, double(bytes), double(nodeCount)});
    return state;
  }
  if (!table) return state;
  if (nodeCount < 0 || counted != table->size()) {
    findings.push_back({FindingKind::kNodeCountDiffers, 0, 0, double(nodeCount), double(table->size())});
  }
  for (std::size_t i = 0; i < std::min(table->size(), counted); ++i) {
    const NodeRecord& node = (*table)[i];
    if (recordHoldsNode(file, i + 1, node)) continue;
    findings.push_back({FindingKind::kNodeDiffers, 0, double(i + 1), node.x, node.y, double(node.endCount)});
    break;
  }
  return state;
}

}  // namespace

NodeFileState checkNodeFile(DataBase& dataBase, const NodeTableOutcome& built, float builderBlocker,
                            std::vector<Finding>& findings) {
  // First, so that a failure of the builder other than these two is raised
  // whatever the node file holds.
  std::vector<Finding> builderFindings;
  const std::vector<NodeRecord>* table = builtNodes(built, builderBlocker, builderFindings);

  NodeFileState state;
  std::size_t before = findings.size();
  RandomFile* file = dataBase.nodeFile();
  if (!file) {
    findings.push_back({FindingKind::kNodeFileMissing});
  } else {
    state = compareNodeFile(*file, table, findings);
  }
  findings.insert(findings.end(), builderFindings.begin(), builderFindings.end());
  state.asBuilt = file && table && findings.size() == before;
  return state;
}

}  // namespace kestrel::survey
