/*
 * Compares a node file with the table that the node builder makes from the same data base, and
 * reports differences as findings. The header record is checked first, for size, count and
 * padding; then the table is built and its nodes are encoded one by one and matched against the
 * stored bytes. A missing file, or one too short for a header, ends the check before the builder
 * runs.
 */
#include "tools/node_file_check.h"

#include <algorithm>
#include <cstring>

#include "database/coding.h"
#include "database/node_file.h"
#include "database/node_file_format.h"
#include "textio/errors/run_error.h"

namespace kestrel::tools {

namespace {

// The builder's table, or none after a finding that says why it cannot be had.
std::optional<std::vector<NodeRecord>> builtNodes(ReadOnlyDataBase& dataBase, float lastEntry, float builderBlocker,
                                                  std::vector<Finding>& findings) {
  if (builderBlocker > 0) {
    findings.push_back({FindingKind::kNodeBuilderFails, builderBlocker, double(kBadRecordNumber)});
    return std::nullopt;
  }
  try {
    return buildNodeTable(dataBase.files(), lastEntry);
  } catch (const RunError& error) {
    // More distinct ends, or more ends at one node, than 16 bits count: the
    // builder would end the run, which for a data base being checked is a
    // fault to report.
    if (error.number() != kOverflow) throw;
    findings.push_back({FindingKind::kNodeBuilderFails, 0, double(kOverflow)});
    return std::nullopt;
  }
}

// `number` counts nodes from 1, and record 1 is the header, so node 1 is read from record 2.
// Comparing encoded bytes rather than decoded values also catches fields that differ only in their
// bytes.
bool recordHoldsNode(RandomFile& file, std::size_t number, const NodeRecord& node) {
  std::uint8_t expected[kNodeRecordSize];
  encodeMbfSingle(node.x, expected + kNodeXOffset);
  encodeMbfSingle(node.y, expected + kNodeYOffset);
  encodeFixed16(node.endCount, expected + kEndCountOffset);
  file.get(float(number + 1));
  return std::memcmp(file.buffer().data(), expected, kNodeRecordSize) == 0;
}

}  // namespace

NodeFileState checkNodeFile(ReadOnlyDataBase& dataBase, float lastEntry, float builderBlocker,
                            std::vector<Finding>& findings) {
  NodeFileState state;
  std::optional<RandomFile> file = dataBase.openNodes();
  if (!file) {
    findings.push_back({FindingKind::kNodeFileMissing});
    return state;
  }
  // The list may already hold findings from the caller, so the verdict at the end rests on growth
  // from here, not on emptiness.
  std::size_t before = findings.size();
  std::uint64_t bytes = fileBytes(dataBase.paths().nodes).value_or(0);
  state.bytes = bytes;
  if (bytes < kNodeRecordSize) {
    findings.push_back({FindingKind::kNodeFileNoCount, 0, double(bytes)});
    return state;
  }
  file->get(1);
  const std::uint8_t* first = file->buffer().data();
  std::int16_t nodeCount = decodeFixed16(first + kNodeCountOffset);
  state.nodeCount = nodeCount;
  if (std::any_of(first + kNodeHeaderPadOffset, first + kNodeRecordSize, [](std::uint8_t c) { return c != ' '; })) {
    findings.push_back({FindingKind::kNodePadding});
  }
  // The header takes one record more: a count of 3 needs 4 records. A negative count is taken as 0
  // and needs the header alone.
  std::uint64_t needed = (std::uint64_t(std::max<std::int16_t>(nodeCount, 0)) + 1) * kNodeRecordSize;
  if (bytes < needed) findings.push_back({FindingKind::kNodeFileShort, 0, double(bytes), double(nodeCount)});

  std::optional<std::vector<NodeRecord>> built = builtNodes(dataBase, lastEntry, builderBlocker, findings);
  if (built && bytes >= needed) {
    // The sign is tested separately because -1, raised to 0, would match an empty table.
    if (std::size_t(std::max<std::int16_t>(nodeCount, 0)) != built->size() || nodeCount < 0) {
      findings.push_back({FindingKind::kNodeCountDiffers, 0, double(nodeCount), double(built->size())});
    }
    std::size_t compared = std::min(built->size(), std::size_t(std::max<std::int16_t>(nodeCount, 0)));
    for (std::size_t i = 0; i < compared; ++i) {
      const NodeRecord& node = (*built)[i];
      if (recordHoldsNode(*file, i + 1, node)) continue;
      findings.push_back({FindingKind::kNodeDiffers, double(i + 1), node.x, node.y, double(node.endCount)});
      // One node missing from the file would shift all later ones, so only the first difference is
      // reported.
      break;
    }
  }
  state.asBuilt = built && findings.size() == before;
  return state;
}

}  // namespace kestrel::tools
