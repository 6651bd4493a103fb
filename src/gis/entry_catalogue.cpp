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
#include "database/record_routines.h"

namespace kestrel::gis {

namespace {

// The first few damaged entries are named one by one, the rest counted, so
// that a file damaged throughout does not bury the reader in warnings.
constexpr std::size_t kNamedDamage = 10;
constexpr std::uint64_t kEntriesPerPart = 1 << 16;

struct Damage {
  std::vector<std::pair<std::uint32_t, std::string>> named;
  std::uint64_t unnamed = 0;
};

// What one part of the pass found in its share of the entries.
struct PartResult {
  std::array<std::uint64_t, kEntryLayerCount> counts{};
  bool singlePositionsHoldMore = false;
  LayerExtents extents;
  Damage damage;
  std::exception_ptr failure;
  std::uint32_t failedAt = 0;
};

void warnOfHeaderCount(const DataBaseSource& source) {
  const std::string& file = source.paths.index;
  float entryCount = source.head.header.entryCount;
  float held = lastHeldEntry(source.indexRecordsHeld, std::numeric_limits<float>::max());
  if (entryCount < 0) {
    CPLError(CE_Warning, CPLE_AppDefined, "KESTREL: %s: the header's entry count is %.9g: no entries are read",
             file.c_str(), double(entryCount));
  } else if (entryCount > held) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "KESTREL: %s: the header claims %.9g entries, the index file holds %.9g: the rest are not read",
             file.c_str(), double(entryCount), double(held));
  }
}

void warnOfDamage(const std::string& file, const std::vector<PartResult>& parts) {
  std::size_t named = 0;
  std::uint64_t unnamed = 0;
  for (const PartResult& part : parts) {
    for (const auto& [entry, why] : part.damage.named) {
      if (named == kNamedDamage) {
        ++unnamed;
        continue;
      }
      ++named;
      CPLError(CE_Warning, CPLE_AppDefined, "KESTREL: %s: entry %u: %s", file.c_str(), entry, why.c_str());
    }
    unnamed += part.damage.unnamed;
  }
  if (unnamed > 0) {
    CPLError(CE_Warning, CPLE_AppDefined, "KESTREL: %s: %llu more damaged entries passed over", file.c_str(),
             static_cast<unsigned long long>(unnamed));
  }
}

void cataloguePart(const DataBaseSource& source, Share share, EntryCatalogue& catalogue, PartResult& result) {
  std::uint32_t k = std::uint32_t(share.begin) + 1;
  try {
    EntryReader reader(source, EntryReader::Reach::kLongRuns);
    std::vector<Position> positions;
    for (; k <= share.end; ++k) {
      EntryRecord entry = reader.entry(k);
      EntryCheck check = reader.check(entry);
      std::uint8_t& layerOf = catalogue.layerOf[k - 1];
      if (check.fault != EntryFault::kNone) {
        layerOf = EntryCatalogue::kPassedOver;
        catalogue.boxes.data()[k - 1] = EntryBox::empty();
        if (result.damage.named.size() < kNamedDamage) {
          result.damage.named.emplace_back(k, faultText(check.fault, entry, source.coordinateRecords));
        } else {
          ++result.damage.unnamed;
        }
        continue;
      }
      EntryLayer layer = entryLayerOf(codeClass(entry.code));
      const std::uint8_t* records = reader.consecutiveRecords(entry, check.count);
      EntryBox box;
      if (layer == EntryLayer::kPolygons || records == nullptr) {
        reader.positions(entry, check.count, positions);
        if (layer == EntryLayer::kPolygons && !isClosedRing(positions)) layer = EntryLayer::kPolygonPieces;
        box = boxOfPositions(positions);
      } else {
        box = boxOfRecords(records, std::size_t(check.count));
      }
      catalogue.boxes.data()[k - 1] = box;
      if (layer == EntryLayer::kSinglePositions && check.count > 1) result.singlePositionsHoldMore = true;
      layerOf = std::uint8_t(layer);
      std::size_t index = std::size_t(layerIndex(layer));
      ++result.counts[index];
      widen(result.extents[index], box);
    }
  } catch (...) {
    result.failure = std::current_exception();
    result.failedAt = k;
  }
}

}  // namespace

std::uint32_t entriesUpTo(float bound) {
  if (!(bound >= 1)) return 0;
  return static_cast<std::uint32_t>(std::min(std::floor(double(bound)), 16777216.0));
}

EntryCatalogue catalogueEntries(const DataBaseSource& source, Place& place) {
  warnOfHeaderCount(source);
  EntryCatalogue catalogue;
  std::uint32_t entries = entriesUpTo(source.entryBound);
  catalogue.layerOf.resize(entries);
  catalogue.boxes = FreshTable<EntryBox>(entries);
  int parts = source.parallel ? partsFor(entries, kEntriesPerPart) : 1;
  std::vector<PartResult> results(static_cast<std::size_t>(parts));
  place.file = source.paths.index;
  runInParallel(parts, [&](int part) {
    cataloguePart(source, shareOf(entries, parts, part), catalogue, results[std::size_t(part)]);
  });
  for (const PartResult& result : results) {
    if (result.failure) {
      place.entry = long(result.failedAt);
      std::rethrow_exception(result.failure);
    }
  }
  warnOfDamage(source.paths.index, results);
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
  EntryBox outwards = outwardsOf(area);
  auto shown = std::uint8_t(layerIndex(layer));
  std::span<const EntryBox> boxes = catalogue.boxes.all();
  // Each entry of a block is written whether or not it is kept: no branch to
  // mispredict on a million boxes, and no memory touched beyond what is kept.
  constexpr std::size_t kBlock = 1024;
  std::array<std::uint32_t, kBlock> block;
  for (std::size_t start = 0; start < boxes.size(); start += kBlock) {
    std::size_t end = std::min(boxes.size(), start + kBlock);
    std::size_t kept = 0;
    for (std::size_t i = start; i < end; ++i) {
      block[kept] = std::uint32_t(i + 1);
      kept += std::size_t(catalogue.layerOf[i] == shown) & std::size_t(boxes[i].meets(outwards));
    }
    out.insert(out.end(), block.begin(), block.begin() + std::ptrdiff_t(kept));
  }
}

}  // namespace kestrel::gis
