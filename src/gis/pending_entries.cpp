/*
 * Collects features as flat lists of entries and positions, and writes them out as a data base at
 * the end. add() makes its checks before it changes the lists: endsFit judges the line ends, then
 * countEnds records them. writeTo() sorts indexes, not the entries, and writes the positions,
 * entry records, header and node file in that order. Entries point into positions_ by index, so
 * the sort leaves the positions where they are.
 */
#include "gis/pending_entries.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "database/code_class.h"
#include "database/coordinate_file_format.h"
#include "database/extent.h"
#include "database/node_file.h"
#include "database/node_file_format.h"
#include "database/record_routines.h"

namespace kestrel::gis {

namespace {

// The import writes this second header value.
constexpr float kImportSecondValue = 1;
// Record numbers are singles, exact up to 2^24 (see appendedEntryFits),
// whatever order the entries are written in: the index's last record (entry
// n is record n + 1) and the firstRecord + count of the last entry, one
// beyond the coordinate file's last record (5 + the positions).
constexpr auto kLastRecord = static_cast<std::size_t>(kLastExactRecord);
constexpr std::size_t kMostEntries = kLastRecord - 1;
// The head records and one more are taken off, so that the number one beyond the last position
// still does not pass kLastRecord.
constexpr std::size_t kMostPositions = kLastRecord - static_cast<std::size_t>(kLastHeadRecord) - 1;

// The two ends of each part of line-work with positions, first then last.
template <class Visit>
void forEachEnd(const FeatureEntries& feature, Visit visit) {
  // A part of one position is visited twice, as its own first and last, so it counts as two ends
  // at one place; so does a part that closes on itself.
  if (!isLineWork(feature.code)) return;
  for (const auto& part : feature.parts) {
    if (part.empty()) continue;
    visit(part.front());
    visit(part.back());
  }
}

}  // namespace

// Sorting brings equal keys together, so each distinct position is one run. Parts A-B and B-C give
// the runs A 1, B 2 and C 1. Nothing is recorded in endsAt_ here, so a refused feature leaves the
// counts as they were.
bool PendingEntries::endsFit(const FeatureEntries& feature, std::string& why) {
  newEnds_.clear();
  forEachEnd(feature, [this](Position end) { newEnds_.push_back(exactPositionKey(end)); });
  std::sort(newEnds_.begin(), newEnds_.end());
  std::size_t newNodes = 0;
  for (std::size_t i = 0; i < newEnds_.size();) {
    std::size_t run = i;
    while (run < newEnds_.size() && newEnds_[run] == newEnds_[i]) ++run;
    auto known = endsAt_.find(newEnds_[i]);
    // Ends already counted there plus those of this feature: 32766 known and a run of 2 make
    // 32768, which is refused.
    std::size_t total = run - i + (known == endsAt_.end() ? 0 : std::size_t(known->second));
    // A position already in endsAt_ has its node, so only unknown ones add to the node total.
    if (known == endsAt_.end()) ++newNodes;
    if (total > std::size_t(kMaxNodes)) {
      why = "more line ends would meet at one position than a node file counts (32767)";
      return false;
    }
    i = run;
  }
  if (endsAt_.size() + newNodes > std::size_t(kMaxNodes)) {
    why = "the node file would hold more nodes than it can count (32767)";
    return false;
  }
  return true;
}

// Must run only after endsFit has accepted the same feature; that keeps each count within
// kMaxNodes. A key met for the first time starts at 0.
void PendingEntries::countEnds(const FeatureEntries& feature) {
  forEachEnd(feature, [this](Position end) { ++endsAt_[exactPositionKey(end)]; });
}

bool PendingEntries::add(const FeatureEntries& feature, std::string& why) {
  // A feature without parts still makes one entry, so it counts as one here.
  std::size_t parts = std::max<std::size_t>(feature.parts.size(), 1);
  std::size_t positions = 0;
  for (const auto& part : feature.parts) positions += part.size();
  if (entries_.size() + parts > kMostEntries) {
    why = "the data base is full: it numbers at most " + std::to_string(kMostEntries) + " entries";
    return false;
  }
  if (positions_.size() + positions > kMostPositions) {
    why = "the data base is full: it numbers at most " + std::to_string(kMostPositions) + " positions";
    return false;
  }
  if (!endsFit(feature, why)) return false;
  // The last refusal lies above this line; from here on the feature is taken whole.
  countEnds(feature);
  double order = feature.entryNumber.value_or(std::numeric_limits<double>::max());
  if (feature.parts.empty()) {  // an entry of no position, as read from a data base
    entries_.push_back({order, feature.code, feature.valueA, feature.valueB, positions_.size(), 0});
    return true;
  }
  for (const auto& part : feature.parts) {
    // positions_.size() is read before the insert below, so it is the index of this part's first
    // position: after parts of 3 and 2 positions the next starts at 5.
    entries_.push_back({order, feature.code, feature.valueA, feature.valueB, positions_.size(),
                        static_cast<std::int16_t>(part.size())});
    positions_.insert(positions_.end(), part.begin(), part.end());
  }
  return true;
}

void PendingEntries::writeTo(DataBase& db, const DataBaseTitle& title, const CornerPositions& corners,
                             Place& place) const {
  std::vector<std::size_t> order(entries_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The sort must be stable: the parts of a feature share one order value, and only the order
  // added keeps them in sequence.
  std::stable_sort(order.begin(), order.end(),
                   [this](std::size_t a, std::size_t b) { return entries_[a].order < entries_[b].order; });

  DataBaseFiles out = db.files();
  place.file = db.paths().index;
  // Starts with no entries and the head records as the last used. The loop raises both numbers,
  // which is why the index record is written again after it.
  IndexHeader header{0, kImportSecondValue, kLastHeadRecord};
  writeHeader(out, header, HeaderPart::kWithTitleAndCorners, title, corners);
  for (std::size_t i : order) {
    const Entry& entry = entries_[i];
    place.entry = static_cast<long>(header.entryCount) + 1;
    checkAppendedEntryFits(header.entryCount, header.lastUsedRecord, entry.count);
    // With 5 as the last used record, an entry of 3 positions fills records 6, 7 and 8, and the
    // next one starts at 9.
    float first = header.lastUsedRecord + 1.0f;
    for (int j = 1; j <= entry.count; ++j) {
      writePosition(out, (first + float(j)) - 1.0f, positions_[entry.firstPosition + std::size_t(j - 1)]);
    }
    header.entryCount = header.entryCount + 1.0f;
    // An entry of no position leaves the last used record as it is, so its last is one below its
    // first: after record 8 it has first 9 and last 8.
    float last = float(entry.count) + header.lastUsedRecord;
    header.lastUsedRecord = last;
    writeEntry(out, header.entryCount, {first, last, entry.code, entry.valueA, entry.valueB});
  }
  place.entry = 0;
  writeHeader(out, header, HeaderPart::kIndexRecordOnly, title, corners);

  place.file = db.paths().nodes;
  place.during = "building the node file";
  // The node table is worked out from the files as written, so the entries and the final header
  // must be in place before this.
  std::vector<NodeRecord> nodes = buildNodeTable(out, header.entryCount);
  writeNodeFile(*db.nodeFile(), static_cast<std::int16_t>(nodes.size()), nodes);
  place.file = db.paths().index;
  place.during = "writing out the data base";
  db.close();
}

CornerPositions PendingEntries::extentCorners() const {
  if (positions_.empty()) return {};
  return Extent::of(positions_).corners();
}

}  // namespace kestrel::gis
