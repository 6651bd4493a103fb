#include "gis/entry_boxes.h"

#include <algorithm>
#include <exception>

#include "database/parallel_work.h"

namespace kestrel::gis {

namespace {

constexpr std::uint64_t kEntriesPerPart = 1 << 16;

// Calls sink(part, layer, box) for every entry the catalogue shows that
// holds positions, each part in entry order, the parts on several threads.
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
        reader.positions(entry, reader.check(entry).count, positions);
        if (positions.empty()) continue;
        EntryBox box{k, positions[0].x, positions[0].y, positions[0].x, positions[0].y};
        for (const Position& p : positions) {
          box.minX = std::min(box.minX, p.x);
          box.maxX = std::max(box.maxX, p.x);
          box.minY = std::min(box.minY, p.y);
          box.maxY = std::max(box.maxY, p.y);
        }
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

EntryBoxes entryBoxes(const DataBaseSource& source, const EntryCatalogue& catalogue, Place& place) {
  int parts = partsOf(source, catalogue);
  std::vector<EntryBoxes> partBoxes(static_cast<std::size_t>(parts));
  forEachBox(source, catalogue, parts, place, [&](int part, std::uint8_t layer, const EntryBox& box) {
    partBoxes[std::size_t(part)][layer].push_back(box);
  });
  EntryBoxes boxes;
  for (std::size_t layer = 0; layer < boxes.size(); ++layer) {
    std::size_t total = 0;
    for (const EntryBoxes& part : partBoxes) total += part[layer].size();
    boxes[layer].reserve(total);
    for (const EntryBoxes& part : partBoxes) boxes[layer].insert(boxes[layer].end(), part[layer].begin(), part[layer].end());
  }
  return boxes;
}

void entriesMeeting(const std::vector<EntryBox>& boxes, const OGREnvelope& area, std::vector<std::uint32_t>& out) {
  out.clear();
  for (const EntryBox& box : boxes) {
    if (box.meets(area)) out.push_back(box.entry);
  }
}

}  // namespace kestrel::gis
