/*
 * Decides for each entry of an open data base which layer shows it and what box surrounds its
 * positions, and answers spatial filters from that table. The entries are split into shares that
 * may run on several threads; each part writes only its own entries' slots in the shared catalogue
 * and keeps its totals, damage and record claims in a result of its own. Once the parts are done,
 * the calling thread rethrows a failure, settles overlaps the parts could not, raises the damage
 * warnings and adds up the totals, in that order, since settling changes both damage and totals.
 */
#include "gis/entry_catalogue.h"

#include <cpl_error.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <utility>

#include "database/code_class.h"
#include "database/parallel_work.h"
#include "database/polygon_ring.h"
#include "database/record_claims.h"
#include "database/record_routines.h"
#include "errors/message_number.h"

namespace kestrel::gis {

namespace {

// The first few damaged entries are named one by one, the rest counted, so
// that a file damaged throughout does not bury the reader in warnings.
constexpr std::size_t kNamedDamage = 10;
constexpr std::uint64_t kEntriesPerPart = 1 << 16;

// A part adds its damage in ascending entry order, so its named entries are its lowest, and the
// lowest ten of the whole file are among those the parts name. Past ten no text is built, only
// counted.
struct Damage {
  std::vector<std::pair<std::uint32_t, std::string>> named;  // the first kNamedDamage, by entry
  std::uint64_t unnamed = 0;

  void add(std::uint32_t entry, EntryFault fault, const EntryRecord& record, const RecordsOnDisk& coordinates,
           std::uint32_t other = 0) {
    if (named.size() == kNamedDamage) {
      ++unnamed;
      return;
    }
    std::string why = entryFaultText(fault, record, coordinates, other);
    if (fault != EntryFault::kPassedOver) why += ": the entry is passed over";
    named.emplace_back(entry, std::move(why));
  }
};

// What one part of the pass found in its share of the entries.
struct PartResult {
  std::array<std::uint64_t, kEntryLayerCount> counts{};
  bool singlePositionsHoldMore = false;
  LayerExtents extents;
  Damage damage;
  ClaimsInOrder inOrder;
  // Set when the part threw; failedAt then holds the entry it was at, and the part's other results
  // are not used.
  std::exception_ptr failure;
  std::uint32_t failedAt = 0;
};

void warnOfFiles(const DataBaseSource& source) {
  for (auto [file, onDisk] : {std::pair{&source.paths.index, &source.index},
                              std::pair{&source.paths.coordinates, &source.coordinates}}) {
    if (onDisk->cutBytes == 0) continue;
    CPLError(CE_Warning, CPLE_AppDefined, "KESTREL: %s: %s: they are not read", file->c_str(),
             cutRecordText(*onDisk).c_str());
  }
  float entryCount = source.head.header.entryCount;
  EntryCountFault fault = entryCountFault(entryCount, source.index);
  if (fault == EntryCountFault::kNone) return;
  std::string what = "KESTREL: " + source.paths.index + ": header: " + entryCountText(fault, entryCount, source.index);
  if (fault == EntryCountFault::kPastEnd) {
    what += ": the rest are not read";
  } else if (entriesUpTo(source.entryBound) == 0) {
    what += ": no entries are read";
  } else {
    what += ": entries 1 to " + messageNumber(entriesUpTo(source.entryBound)) + " are read";
  }
  // The text goes in as an argument because a percent sign in the path would otherwise be read as
  // a format.
  CPLError(CE_Warning, CPLE_AppDefined, "%s", what.c_str());
}

// Merges the parts' lists into one of at most ten names. With three parts of 10 named and 5
// unnamed each, 30 names are sorted by entry, 10 stay, and the other 20 join the 15 for "35 more".
void warnOfDamage(const std::string& file, std::vector<Damage> parts) {
  std::vector<std::pair<std::uint32_t, std::string>> named;
  std::uint64_t unnamed = 0;
  for (Damage& part : parts) {
    named.insert(named.end(), std::make_move_iterator(part.named.begin()), std::make_move_iterator(part.named.end()));
    unnamed += part.unnamed;
  }
  std::stable_sort(named.begin(), named.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  if (named.size() > kNamedDamage) {
    unnamed += named.size() - kNamedDamage;
    named.resize(kNamedDamage);
  }
  for (const auto& [entry, why] : named) {
    CPLError(CE_Warning, CPLE_AppDefined, "KESTREL: %s: entry %u: %s", file.c_str(), entry, why.c_str());
  }
  if (unnamed > 0) {
    CPLError(CE_Warning, CPLE_AppDefined, "KESTREL: %s: %llu more damaged entries passed over", file.c_str(),
             static_cast<unsigned long long>(unnamed));
  }
}

// Also undoes an entry already given a layer and a box, as happens when an overlap is found only
// after the parts have run.
void passOver(EntryCatalogue& catalogue, std::uint32_t k) {
  catalogue.layerOf[k - 1] = EntryCatalogue::kPassedOver;
  catalogue.boxes.data()[k - 1] = Extent();
}

void cataloguePart(const DataBaseSource& source, Share share, EntryCatalogue& catalogue, PartResult& result) {
  // Shares count from 0 and entries from 1: a share from 65536 to 131072 covers entries 65537 to
  // 131072. Declared outside the try so that the handler can tell which entry failed.
  std::uint32_t k = std::uint32_t(share.begin) + 1;
  try {
    EntryReader reader(source, EntryReader::Reach::kLongRuns);
    std::vector<Position> positions;
    for (; k <= share.end; ++k) {
      EntryRecord entry = reader.entry(k);
      EntryRecords held = reader.records(entry);
      if (!held.held()) {
        passOver(catalogue, k);
        result.damage.add(k, held.fault, entry, source.coordinates);
        continue;
      }
      // An entry without positions claims no records, so it can overlap nothing; it is still
      // counted in its layer.
      if (held.count > 0) {
        RecordClaim claim{held.first, static_cast<std::uint32_t>(held.last()), k};
        // The result is the number of the entry already holding some of these records; 0 can mean
        // none because entries start at 1.
        if (std::uint32_t other = result.inOrder.add(claim)) {
          passOver(catalogue, k);
          result.damage.add(k, EntryFault::kOverlapsEntry, entry, source.coordinates, other);
          continue;
        }
      }
      EntryLayer layer = entryLayerOf(codeClass(entry.code));
      Extent box;
      if (layer == EntryLayer::kPolygons) {
        // Only a polygon code needs its positions decoded into a list, for the ring test; the
        // other layers take the box straight from the records.
        reader.positions(held, positions);
        if (!isClosedRing(positions)) layer = EntryLayer::kPolygonPieces;
        box = Extent::of(positions);
      } else if (held.count > 0) {
        box = Extent::ofRecords(reader.recordsOf(held), held.count);
      }
      catalogue.boxes.data()[k - 1] = box;
      if (layer == EntryLayer::kSinglePositions && held.count > 1) result.singlePositionsHoldMore = true;
      // The byte stored here is later used as an index into counts and extents and compared with
      // layerIndex, so the enumerator values and layerIndex must agree.
      catalogue.layerOf[k - 1] = std::uint8_t(layer);
      std::size_t index = std::size_t(layerIndex(layer));
      ++result.counts[index];
      widen(result.extents[index], box);
    }
  } catch (...) {
    // Kept for the calling thread to rethrow after all parts have ended, rather than leaving the
    // part's own thread.
    result.failure = std::current_exception();
    result.failedAt = k;
  }
}

// Where the parts could not settle the overlaps as their claims came in:
// the rule gone through on all entries, the entries at fault passed over,
// and the counts and extents made anew.
void settleOverlaps(const DataBaseSource& source, EntryCatalogue& catalogue, std::vector<PartResult>& results,
                    Damage& damage) {
  EntryReader reader(source, EntryReader::Reach::kLongRuns);
  std::uint32_t entries = catalogue.entries();
  for (const Overlap& overlap : overlapsOfEntries(entries, source.coordinates, [&](std::uint32_t k) {
         return reader.entry(k);
       })) {
    if (catalogue.layerOf[overlap.entry - 1] == EntryCatalogue::kPassedOver) continue;  // found in its part
    passOver(catalogue, overlap.entry);
    damage.add(overlap.entry, EntryFault::kOverlapsEntry, reader.entry(overlap.entry), source.coordinates,
               overlap.other);
  }
  // An extent cannot be narrowed by taking an entry out of it, so the totals are rebuilt from the
  // entries still shown, using the boxes already made.
  PartResult all;
  std::span<const Extent> boxes = catalogue.boxes.all();
  for (std::uint32_t k = 1; k <= entries; ++k) {
    std::uint8_t layer = catalogue.layerOf[k - 1];
    if (layer == EntryCatalogue::kPassedOver) continue;
    ++all.counts[layer];
    widen(all.extents[layer], boxes[k - 1]);
    // The layer test comes first so that index records are read again only for single-position
    // entries.
    if (EntryLayer(layer) == EntryLayer::kSinglePositions && reader.records(reader.entry(k)).count > 1) {
      all.singlePositionsHoldMore = true;
    }
  }
  // The caller adds up all results, so the first carries the new totals and the others must be
  // zero, or entries would be counted twice.
  for (PartResult& result : results) {
    result.counts = {};
    result.extents = {};
    result.singlePositionsHoldMore = false;
  }
  results.front().counts = all.counts;
  results.front().extents = all.extents;
  results.front().singlePositionsHoldMore = all.singlePositionsHoldMore;
}

}  // namespace

EntryCatalogue catalogueEntries(const DataBaseSource& source, Place& place) {
  warnOfFiles(source);
  EntryCatalogue catalogue;
  std::uint32_t entries = entriesUpTo(source.entryBound);
  // Both tables get their full size before any part starts: the parts write by entry number
  // without a lock, which holds only while neither table is resized.
  catalogue.layerOf.resize(entries);
  catalogue.boxes = FreshTable<Extent>(entries);
  int parts = source.parallel ? partsFor(entries, kEntriesPerPart) : 1;
  std::vector<PartResult> results(static_cast<std::size_t>(parts));
  place.file = source.paths.index;
  runInParallel(parts, [&](int part) {
    cataloguePart(source, shareOf(entries, parts, part), catalogue, results[std::size_t(part)]);
  });
  // With several failures, the one from the lowest-numbered part is reported.
  for (const PartResult& result : results) {
    if (result.failure) {
      place.entry = long(result.failedAt);
      std::rethrow_exception(result.failure);
    }
  }
  std::vector<Damage> damage;
  std::vector<ClaimsInOrder> orders;
  for (PartResult& result : results) {
    damage.push_back(std::move(result.damage));
    orders.push_back(result.inOrder);
  }
  if (!settledInParts(orders)) {
    // A failure while settling belongs to no single entry, so the place names the step instead; it
    // is cleared only once the step has succeeded.
    place.entry = 0;
    place.during = "finding the entries whose records overlap";
    damage.emplace_back();
    settleOverlaps(source, catalogue, results, damage.back());
    place.during = nullptr;
  }
  warnOfDamage(source.paths.index, std::move(damage));
  for (const PartResult& result : results) {
    for (std::size_t i = 0; i < catalogue.counts.size(); ++i) {
      catalogue.counts[i] += result.counts[i];
      if (result.extents[i]) widen(catalogue.extents[i], *result.extents[i]);
    }
    catalogue.singlePositionsHoldMore = catalogue.singlePositionsHoldMore || result.singlePositionsHoldMore;
  }
  return catalogue;
}

void entriesMeeting(const EntryCatalogue& catalogue, EntryLayer layer, const OGREnvelope& area,
                    std::vector<std::uint32_t>& out) {
  out.clear();
  Extent outwards = outwardsOf(area);
  auto shown = std::uint8_t(layerIndex(layer));
  std::span<const Extent> boxes = catalogue.boxes.all();
  // Each entry of a block is written whether or not it is kept: no branch to
  // mispredict on a million boxes, and no memory touched beyond what is kept.
  constexpr std::size_t kBlock = 1024;
  std::array<std::uint32_t, kBlock> block;
  for (std::size_t start = 0; start < boxes.size(); start += kBlock) {
    std::size_t end = std::min(boxes.size(), start + kBlock);
    std::size_t kept = 0;
    for (std::size_t i = start; i < end; ++i) {
      // The slot is overwritten until its entry is kept: if entries 1 and 3 of three are kept, 2
      // is written to slot 1 and then replaced by 3. As kept never exceeds the entries gone
      // through, the write stays inside the block.
      block[kept] = std::uint32_t(i + 1);
      // A single & evaluates both tests every time, where && could bring back a branch.
      kept += std::size_t(catalogue.layerOf[i] == shown) & std::size_t(boxes[i].meets(outwards));
    }
    out.insert(out.end(), block.begin(), block.begin() + std::ptrdiff_t(kept));
  }
}

}  // namespace kestrel::gis
