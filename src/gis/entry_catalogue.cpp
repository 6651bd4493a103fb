/*
 * Walks the index file once, from entry 1 to a bound, and sorts the readable entries into lists by
 * layer. For each entry the record is read, checked against the number of whole coordinate
 * records, and then either warned of or filed under the layer its code gives. The Place passed in
 * is updated along the way, so that a read that throws can be reported with its entry.
 */
#include "gis/entry_catalogue.h"

#include <cpl_error.h>

#include <limits>

#include "database/code_class.h"
#include "database/record_routines.h"
#include "gis/entry_check.h"

namespace kestrel::gis {

namespace {

// The first few damaged entries are named one by one, the rest counted, so
// that a file damaged throughout does not bury the reader in warnings.
class DamageWarnings {
 public:
  explicit DamageWarnings(const std::string& file) : file_(file) {}
  // With 13 damaged entries, ten are named by warn and this reports 3 more. It also runs when a
  // read throws part of the way through the pass.
  ~DamageWarnings() {
    if (unnamed_ > 0) {
      CPLError(CE_Warning, CPLE_AppDefined, "KESTREL: %s: %ld more damaged entries passed over", file_.c_str(),
               unnamed_);
    }
  }
  void warn(long entry, const std::string& why) {
    if (named_ == kNamed) {
      ++unnamed_;
      return;
    }
    ++named_;
    CPLError(CE_Warning, CPLE_AppDefined, "KESTREL: %s: entry %ld: %s", file_.c_str(), entry, why.c_str());
  }

 private:
  static constexpr int kNamed = 10;
  const std::string& file_;
  int named_ = 0;
  long unnamed_ = 0;
};

void warnOfHeaderCount(const std::string& file, float entryCount, float held) {
  if (entryCount < 0) {
    CPLError(CE_Warning, CPLE_AppDefined, "KESTREL: %s: the header's entry count is %.9g: no entries are read",
             file.c_str(), double(entryCount));
  } else if (entryCount > held) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "KESTREL: %s: the header claims %.9g entries, the index file holds %.9g: the rest are not read",
             file.c_str(), double(entryCount), double(held));
  }
}

}  // namespace

EntryCatalogue catalogueEntries(DataBase& db, float entryCount, Place& place) {
  EntryCatalogue catalogue;
  DataBaseFiles files = db.files();
  float bound = lastHeldEntry(files, entryCount);
  // The largest single stands in for the header's count here, so the result is what the file
  // itself holds and the header's claim can be compared with it.
  warnOfHeaderCount(db.paths().index, entryCount, lastHeldEntry(files, std::numeric_limits<float>::max()));
  std::uint64_t records = db.files().coordinates.wholeRecords();
  place.file = db.paths().index;
  DamageWarnings warnings(db.paths().index);
  forEachUpTo(bound, [&](float k) {
    place.entry = static_cast<long>(k);
    EntryRecord entry = readEntry(files, k);
    EntryCheck check = checkEntry(entry, records);
    if (check.fault != EntryFault::kNone) {
      warnings.warn(place.entry, faultText(check.fault, entry, records));
      return;
    }
    EntryLayer layer = entryLayerOf(codeClass(entry.code));
    if (layer == EntryLayer::kSinglePositions && check.count > 1) catalogue.singlePositionsHoldMore = true;
    // The pass counts upwards, so the lists come out ascending; EntryLayerReader::GetFeature
    // relies on that for its binary search.
    catalogue.entries[layerIndex(layer)].push_back(static_cast<std::uint32_t>(k));
  });
  // Cleared so that a later failure is not blamed on the last entry of the pass.
  place.entry = 0;
  return catalogue;
}

}  // namespace kestrel::gis
