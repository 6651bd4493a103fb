#include "gis/entry_boxes.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "database/coordinate_file_format.h"
#include "database/parallel_work.h"

namespace kestrel::gis {

namespace {

constexpr std::uint64_t kEntriesPerPart = 1 << 16;

template <class Positions>
EntryBox boxAround(std::uint32_t k, std::size_t count, const Positions& position) {
  Position first = position(0);
  EntryBox box{k, first.x, first.y, first.x, first.y};
  for (std::size_t j = 1; j < count; ++j) {
    Position p = position(j);
    box.minX = std::min(box.minX, p.x);
    box.maxX = std::max(box.maxX, p.x);
    box.minY = std::min(box.minY, p.y);
    box.maxY = std::max(box.maxY, p.y);
  }
  return box;
}

// Straight from the coordinate records: the pass over every position decodes
// them where they lie.
EntryBox boxOf(std::uint32_t k, const std::uint8_t* records, std::size_t count) {
  return boxAround(k, count, [records](std::size_t j) { return decodePosition(records + j * kCoordinateRecordSize); });
}

EntryBox boxOf(std::uint32_t k, const std::vector<Position>& positions) {
  return boxAround(k, positions.size(), [&positions](std::size_t j) { return positions[j]; });
}

// Calls sink(part, layer, box) for every entry the catalogue shows (an empty
// box for one without positions), each part in entry order, the parts on
// several threads.
template <class Sink>
void forEachBox(const DataBaseSource& source, const EntryCatalogue& catalogue, int parts, Place& place,
                const Sink& sink) {
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(parts));
  std::vector<std::uint32_t> failedAt(static_cast<std::size_t>(parts));
  runInParallel(parts, [&](int part) {
    Share share = shareOf(catalogue.entries(), parts, part);
    std::uint32_t k = std::uint32_t(share.begin) + 1;
    try {
      EntryReader reader(source, EntryReader::Reach::kLongRuns);
      std::vector<Position> positions;
      for (; k <= share.end; ++k) {
        std::uint8_t layer = catalogue.layerOf[k - 1];
        if (layer == EntryCatalogue::kPassedOver) continue;
        EntryRecord entry = reader.entry(k);
        std::int16_t count = reader.check(entry).count;
        const std::uint8_t* records = reader.consecutiveRecords(entry, count);
        if (count > 0 && records == nullptr) reader.positions(entry, count, positions);
        EntryBox box = count == 0 ? EntryBox::empty(k)
                       : records   ? boxOf(k, records, std::size_t(count))
                                   : boxOf(k, positions);
        sink(part, layer, box);
      }
    } catch (...) {
      failures[std::size_t(part)] = std::current_exception();
      failedAt[std::size_t(part)] = k;
    }
  });
  for (int part = 0; part < parts; ++part) {
    if (failures[std::size_t(part)]) {
      place.file = source.paths.coordinates;
      place.entry = long(failedAt[std::size_t(part)]);
      std::rethrow_exception(failures[std::size_t(part)]);
    }
  }
}

int partsOf(const DataBaseSource& source, const EntryCatalogue& catalogue) {
  return source.parallel ? partsFor(catalogue.entries(), kEntriesPerPart) : 1;
}

void widen(std::optional<OGREnvelope>& extent, const OGREnvelope& more) {
  if (extent) {
    extent->Merge(more);
  } else {
    extent = more;
  }
}

}  // namespace

LayerExtents layerExtents(const DataBaseSource& source, const EntryCatalogue& catalogue, Place& place) {
  int parts = partsOf(source, catalogue);
  std::vector<LayerExtents> partExtents(static_cast<std::size_t>(parts));
  forEachBox(source, catalogue, parts, place, [&](int part, std::uint8_t layer, const EntryBox& box) {
    if (box.isEmpty()) return;
    OGREnvelope envelope;
    envelope.MinX = box.minX;
    envelope.MaxX = box.maxX;
    envelope.MinY = box.minY;
    envelope.MaxY = box.maxY;
    widen(partExtents[std::size_t(part)][layer], envelope);
  });
  LayerExtents extents;
  for (const LayerExtents& part : partExtents) {
    for (std::size_t layer = 0; layer < extents.size(); ++layer) {
      if (part[layer]) widen(extents[layer], *part[layer]);
    }
  }
  return extents;
}

EntryBoxes entryBoxes(const DataBaseSource& source, const EntryCatalogue& catalogue, EntryLayer layer, Place& place) {
  int parts = partsOf(source, catalogue);
  auto shown = std::uint8_t(layerIndex(layer));
  // Where each part writes its boxes: the layer's entries before its share,
  // counted first, so that the table is made once at its size.
  std::vector<std::size_t> next(static_cast<std::size_t>(parts) + 1);
  for (int part = 0; part < parts; ++part) {
    Share share = shareOf(catalogue.entries(), parts, part);
    auto begin = catalogue.layerOf.begin() + std::ptrdiff_t(share.begin);
    auto end = catalogue.layerOf.begin() + std::ptrdiff_t(share.end);
    next[std::size_t(part) + 1] = next[std::size_t(part)] + std::size_t(std::count(begin, end, shown));
  }
  EntryBoxes boxes(next.back());
  // Each part's place in a cache line of its own, so that the parts do not
  // take the line from each other at every box.
  struct alignas(64) WritePlace {
    EntryBox* at;
  };
  std::vector<WritePlace> at(static_cast<std::size_t>(parts));
  for (int part = 0; part < parts; ++part) at[std::size_t(part)].at = boxes.data() + next[std::size_t(part)];
  forEachBox(source, catalogue, parts, place, [&](int part, std::uint8_t boxLayer, const EntryBox& box) {
    if (boxLayer == shown) *at[std::size_t(part)].at++ = box;
  });
  return boxes;
}

void entriesMeeting(const EntryBoxes& boxes, const OGREnvelope& area, std::vector<std::uint32_t>& out) {
  out.clear();
  EntryBox outwards{0, std::nextafter(float(area.MinX), -INFINITY), std::nextafter(float(area.MinY), -INFINITY),
                    std::nextafter(float(area.MaxX), INFINITY), std::nextafter(float(area.MaxY), INFINITY)};
  // Each entry of a block is written whether or not its box meets, and kept
  // only when it does: no branch to mispredict on a million boxes, and no
  // memory touched beyond what is kept.
  constexpr std::size_t kBlock = 1024;
  std::array<std::uint32_t, kBlock> block;
  std::span<const EntryBox> all = boxes.all();
  for (std::size_t start = 0; start < all.size(); start += kBlock) {
    std::size_t kept = 0;
    for (const EntryBox& box : all.subspan(start, std::min(kBlock, all.size() - start))) {
      block[kept] = box.entry;
      kept += box.meets(outwards) ? 1 : 0;
    }
    out.insert(out.end(), block.begin(), block.begin() + std::ptrdiff_t(kept));
  }
}

}  // namespace kestrel::gis
