/*
 * Gives node files by base name: each call opens the node file under kNodeFileNumber, hands it to
 * the node file routines and closes the number again.
 */
#include "numbered_files/node_files.h"

#include "database/node_file_format.h"
#include "numbered_files/file_numbers.h"
#include "numbered_files/numbered_opens.h"

namespace kestrel {

namespace {

RandomFile& openNodeFileNumber(FileTable& table, const std::string& baseName,
                               FileAccess access = FileAccess::kReadWrite) {
  return openRandomFile(table, kNodeFileNumber, menuDataBasePaths(baseName).nodes, kNodeRecordSize, access);
}

}  // namespace

// The count is stored in 16 bits, so the table's size must not exceed 32767.
void writeNodeTable(FileTable& table, const std::string& baseName, const std::vector<NodeRecord>& nodes) {
  writeNodeFile(table, baseName, static_cast<std::int16_t>(nodes.size()), nodes);
}

std::vector<NodeRecord> readNodeFile(FileTable& table, const std::string& baseName, std::int16_t& nodeCount) {
  std::vector<NodeRecord> nodes =
      readNodeFile(openNodeFileNumber(table, baseName, FileAccess::kReadOnlyMissingEmpty), nodeCount);
  // The nodes are already in a vector of their own; closing frees the number, which openRandomFile
  // checks on the next call.
  table.close(kNodeFileNumber);
  return nodes;
}

void writeNodeFile(FileTable& table, const std::string& baseName, std::int16_t nodeCount,
                   std::span<const NodeRecord> nodes) {
  writeNodeFile(openNodeFileNumber(table, baseName), nodeCount, nodes);
  table.close(kNodeFileNumber);
}

}  // namespace kestrel
