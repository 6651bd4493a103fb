#include "operations/fragment_ends.h"

#include <algorithm>
#include <bit>

#include "database/code_class.h"
#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/index_file_format.h"
#include "database/node_file_format.h"
#include "database/parallel_work.h"
#include "textio/files/block_file.h"
#include "textio/files/random_file.h"

namespace kestrel {

namespace {

// Ends on a grid share long runs of zero bits, so every bit of the key is
// mixed into the low bits that pick the slot.
std::size_t slotOf(std::uint64_t key, std::size_t mask) {
  key ^= key >> 33;
  key *= 0xFF51AFD7ED558CCDull;
  key ^= key >> 33;
  key *= 0xC4CEB9FE1A85EC53ull;
  key ^= key >> 33;
  return static_cast<std::size_t>(key) & mask;
}

}  // namespace

EndCounts::EndCounts(std::size_t room) {
  std::size_t size = 2;
  while (size < 2 * room) size *= 2;
  slots_.assign(size, Slot{kEmpty, 0});
}

void EndCounts::add(std::uint64_t key, std::uint64_t order, std::uint32_t count) {
  if (overflowed_) return;
  std::size_t mask = slots_.size() - 1;
  std::size_t slot = slotOf(key, mask);
  for (; slots_[slot].key != kEmpty; slot = (slot + 1) & mask) {
    if (slots_[slot].key != key) continue;
    std::uint64_t held = slots_[slot].orderAndCount;
    std::uint64_t total = std::min<std::uint64_t>((held & kSaturated) + count, kSaturated);
    if (total > std::uint64_t(kMaxNodes)) overflowed_ = true;
    slots_[slot].orderAndCount = (std::min(held >> 16, order) << 16) | total;
    return;
  }
  if (count > std::uint32_t(kMaxNodes)) overflowed_ = true;
  slots_[slot] = {key, (order << 16) | std::min<std::uint64_t>(count, kSaturated)};
  if (++used_ > static_cast<std::size_t>(kMaxNodes)) overflowed_ = true;
  if (2 * used_ > slots_.size()) grow();
}

void EndCounts::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(2 * old.size(), Slot{kEmpty, 0});
  std::size_t mask = slots_.size() - 1;
  for (const Slot& entry : old) {
    if (entry.key == kEmpty) continue;
    std::size_t slot = slotOf(entry.key, mask);
    while (slots_[slot].key != kEmpty) slot = (slot + 1) & mask;
    slots_[slot] = entry;
  }
}

EndCounts& PieceEnds::take() {
  std::lock_guard<std::mutex> guard(lock_);
  if (free_.empty()) {
    all_.push_back(std::make_unique<EndCounts>(std::max<std::size_t>(room_, 1024)));
    return *all_.back();
  }
  EndCounts* counts = free_.back();
  free_.pop_back();
  return *counts;
}

void PieceEnds::give(EndCounts& counts) {
  std::lock_guard<std::mutex> guard(lock_);
  free_.push_back(&counts);
}

void EndCounts::addAll(const EndCounts& other) {
  for (const Slot& end : other.slots_) {
    if (end.key == kEmpty) continue;
    add(end.key, end.orderAndCount >> 16, static_cast<std::uint32_t>(end.orderAndCount & kSaturated));
    if (overflowed_) return;
  }
}

std::optional<std::vector<NodeRecord>> PieceEnds::table() {
  if (spoiled_) return std::nullopt;
  for (const std::unique_ptr<EndCounts>& counts : all_) {
    if (counts->overflowed()) return std::nullopt;
  }
  if (all_.empty()) return std::vector<NodeRecord>{};
  // The counts of all threads put together, in pairs on several threads: a
  // count is the sum of theirs, the place first found the earliest of theirs.
  std::vector<EndCounts*> counts;
  for (const std::unique_ptr<EndCounts>& each : all_) counts.push_back(each.get());
  while (counts.size() > 1) {
    std::size_t pairs = counts.size() / 2;
    runInParallel(static_cast<int>(pairs), [&](int pair) {
      counts[2 * std::size_t(pair)]->addAll(*counts[2 * std::size_t(pair) + 1]);
    });
    std::vector<EndCounts*> joined;
    for (std::size_t i = 0; i < counts.size(); i += 2) {
      if (counts[i]->overflowed()) return std::nullopt;
      joined.push_back(counts[i]);
    }
    counts = std::move(joined);
  }
  const EndCounts& all = *counts.front();
  std::vector<EndCounts::Slot> ends;
  ends.reserve(all.used_);
  for (const EndCounts::Slot& end : all.slots_) {
    if (end.key != EndCounts::kEmpty) ends.push_back(end);
  }
  std::sort(ends.begin(), ends.end(),
            [](const EndCounts::Slot& a, const EndCounts::Slot& b) { return a.orderAndCount < b.orderAndCount; });
  std::vector<NodeRecord> nodes;
  nodes.reserve(ends.size());
  for (const EndCounts::Slot& end : ends) {
    nodes.push_back({std::bit_cast<float>(static_cast<std::uint32_t>(end.key >> 32)),
                     std::bit_cast<float>(static_cast<std::uint32_t>(end.key)),
                     static_cast<std::int16_t>(end.orderAndCount & EndCounts::kSaturated)});
  }
  return nodes;
}

namespace {

constexpr std::uint64_t kBlock = 64 * 1024;
constexpr std::uint64_t kNoBlock = ~std::uint64_t{0};

std::uint64_t coordinateOffset(float record) {
  return RandomFile::offsetOfRecord(static_cast<std::uint32_t>(record), kCoordinateRecordSize);
}

// Entries up to this many a part are not worth a thread of their own.
constexpr std::uint64_t kEntriesPerPart = 1 << 16;

}  // namespace

// The blocks that reading the records of a share of the entries and of their
// ends reaches, in order; not complete where a record number is no whole
// number.
struct ReadBackMoves::ShareTouches {
  std::vector<Touch> touches;
  float lastCoordinateRecord = 0;  // of the share's last line-work entry, 0 for none
  bool complete = true;

  // A read of [offset, offset + length) reaches the blocks from offset's on;
  // one that stays in the block the file reached last moves nothing.
  void note(bool coordinates, std::uint64_t offset, std::uint32_t length, std::uint64_t& last) {
    std::uint64_t first = offset / kBlock;
    std::uint64_t end = (offset + length - 1) / kBlock;
    if (first == last && end == last) [[likely]] return;
    touches.push_back({coordinates, offset, length});
    last = end;
  }
};

void ReadBackMoves::touchesOfShare(const BlockFileView& entries, std::uint64_t begin, std::uint64_t end,
                                   ShareTouches& out) {
  std::uint64_t lastIndexBlock = kNoBlock, lastCoordinateBlock = kNoBlock;
  std::uint8_t spare[kIndexRecordSize];
  for (std::uint64_t k = begin + 1; k <= end; ++k) {
    out.note(false, k * kIndexRecordSize, kIndexRecordSize, lastIndexBlock);
    const std::uint8_t* entry = entries.recordAt(k * kIndexRecordSize, kIndexRecordSize, spare);
    if (!isLineWork(decodeMbfSingle(entry + kCodeOffset))) continue;
    float firstRecord = decodeMbfSingle(entry + kFirstRecordOffset);
    float lastRecord = decodeMbfSingle(entry + kLastRecordOffset);
    if (!isWholeRecordNumber(firstRecord) || !isWholeRecordNumber(lastRecord)) {
      out.complete = false;
      return;
    }
    out.lastCoordinateRecord = lastRecord;
    out.note(true, coordinateOffset(firstRecord), kCoordinateRecordSize, lastCoordinateBlock);
    out.note(true, coordinateOffset(lastRecord), kCoordinateRecordSize, lastCoordinateBlock);
  }
}

std::optional<ReadBackMoves> ReadBackMoves::find(const DataBaseFiles& data, float entryCount) {
  RandomFile& index = data.index;
  RandomFile& coordinates = data.coordinates;
  if (index.recordLength() != kIndexRecordSize || coordinates.recordLength() != kCoordinateRecordSize ||
      index.sharesFileWith(coordinates)) {
    return std::nullopt;
  }
  if (!(entryCount < 16777215.0f)) return std::nullopt;
  ReadBackMoves moves(data, index.blocks().view(), coordinates.blocks().view());
  if (!(entryCount >= 1)) return moves;
  moves.passes_ = static_cast<std::uint64_t>(entryCount);
  // The blocks every record read reaches, in the order read: each entry,
  // then the first and the last record of its positions; found in shares on
  // several threads.
  int parts = partsFor(moves.passes_, kEntriesPerPart);
  std::vector<ShareTouches> shares(static_cast<std::size_t>(parts));
  runInParallel(parts, [&](int part) {
    Share share = shareOf(moves.passes_, parts, part);
    touchesOfShare(moves.entries_, share.begin, share.end, shares[static_cast<std::size_t>(part)]);
  });
  for (const ShareTouches& share : shares) {
    if (!share.complete) return std::nullopt;
    if (share.lastCoordinateRecord != 0) moves.lastCoordinateRecord_ = share.lastCoordinateRecord;
    moves.touches_.insert(moves.touches_.end(), share.touches.begin(), share.touches.end());
  }
  return moves;
}

void ReadBackMoves::make() const {
  for (const Touch& touch : touches_) {
    (touch.coordinates ? data_.coordinates : data_.index).blocks().touch(touch.offset, touch.length);
  }
  if (passes_ > 0) entries_.read(passes_ * kIndexRecordSize, data_.index.buffer());
  if (lastCoordinateRecord_ != 0) {
    positions_.read(coordinateOffset(lastCoordinateRecord_), data_.coordinates.buffer());
  }
}

bool moveBlocksAsReadBack(const DataBaseFiles& data, float entryCount) {
  std::optional<ReadBackMoves> moves = ReadBackMoves::find(data, entryCount);
  if (moves) moves->make();
  return moves.has_value();
}

}  // namespace kestrel
