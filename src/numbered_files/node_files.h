// The node files of the menu operations, read and written through file 7,
// which is open only while one is.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "database/data_base_files.h"
#include "database/node_file.h"
#include "numbered_files/file_table.h"

namespace kestrel {

// Writes a node table as the node file of the data base named `baseName`
// (menuDataBasePaths), its nodeCount the table's size.
void writeNodeTable(FileTable& table, const std::string& baseName, const std::vector<NodeRecord>& nodes);
// The node file of `baseName`, read alone: its nodeCount and nodes. A
// missing node file reads as an empty one, nodeCount 0, and is not created.
std::vector<NodeRecord> readNodeFile(FileTable& table, const std::string& baseName, std::int16_t& nodeCount);
void writeNodeFile(FileTable& table, const std::string& baseName, std::int16_t nodeCount,
                   std::span<const NodeRecord> nodes);

}  // namespace kestrel
