#include "operations/fragment_ends.h"

#include <algorithm>
#include <bit>

#include "database/node_file_format.h"
#include "database/parallel_work.h"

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

void EndCounts::addQueued() {
  addBatch(queued_, queuedCount_);
  queuedCount_ = 0;
}

// The counts and the places first found are sums and least values, the
// same in whatever order the ends come; so are the overflows, which only
// ever start.
void EndCounts::addBatch(const Slot* ends, std::size_t count) {
  if (overflowed_) return;
  std::size_t homes[kBatch];
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = 0; i < count; ++i) {
    homes[i] = slotOf(ends[i].key, mask);
    __builtin_prefetch(&slots_[homes[i]], 1);
  }
  for (std::size_t i = 0; i < count && !overflowed_; ++i) {
    // A table grown meanwhile has slots of its own.
    std::size_t home = mask == slots_.size() - 1 ? homes[i] : slotOf(ends[i].key, slots_.size() - 1);
    addOne(ends[i].key, ends[i].orderAndCount, home);
  }
}

void EndCounts::addOne(std::uint64_t key, std::uint64_t orderAndCount, std::size_t slot) {
  std::size_t mask = slots_.size() - 1;
  std::uint64_t count = orderAndCount & kSaturated;
  for (; slots_[slot].key != kEmpty; slot = (slot + 1) & mask) {
    if (slots_[slot].key != key) continue;
    std::uint64_t held = slots_[slot].orderAndCount;
    std::uint64_t total = std::min<std::uint64_t>((held & kSaturated) + count, kSaturated);
    if (total > std::uint64_t(kMaxNodes)) overflowed_ = true;
    slots_[slot].orderAndCount = (std::min(held >> 16, orderAndCount >> 16) << 16) | total;
    return;
  }
  if (count > std::uint64_t(kMaxNodes)) overflowed_ = true;
  slots_[slot] = {key, orderAndCount};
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

void PieceEnds::makeCounts() {
  auto made = std::make_unique<EndCounts>(std::max<std::size_t>(room_, 1024));
  std::lock_guard<std::mutex> guard(lock_);
  free_.push_back(made.get());
  all_.push_back(std::move(made));
}

EndCounts& PieceEnds::take() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    tabled_ = false;
    ++taken_;
    if (!free_.empty()) {
      EndCounts* counts = free_.back();
      free_.pop_back();
      return *counts;
    }
  }
  // Made outside the lock: the other threads take and give back meanwhile.
  auto made = std::make_unique<EndCounts>(std::max<std::size_t>(room_, 1024));
  EndCounts& counts = *made;
  std::lock_guard<std::mutex> guard(lock_);
  all_.push_back(std::move(made));
  return counts;
}

void PieceEnds::give(EndCounts& counts) {
  counts.addQueued();
  std::lock_guard<std::mutex> guard(lock_);
  --taken_;
  free_.push_back(&counts);
}

void EndCounts::growTo(std::size_t slots) {
  while (slots_.size() < slots) grow();
}

void EndCounts::addHomedIn(const EndCounts& other, std::size_t first, std::size_t last) {
  std::size_t mask = other.slots_.size() - 1;
  Slot batch[kBatch];
  std::size_t held = 0;
  // The ends homed in the part lie from its first slot on, up to the first
  // empty slot after its last (past the end of the table, from its start).
  for (std::size_t at = first; at < first + other.slots_.size(); ++at) {
    const Slot& end = other.slots_[at & mask];
    if (end.key == kEmpty) {
      if (at >= last) break;
      continue;
    }
    std::size_t home = slotOf(end.key, mask);
    if (home < first || home >= last) continue;
    batch[held++] = end;
    if (held == kBatch) {
      addBatch(batch, held);
      held = 0;
    }
  }
  addBatch(batch, held);
}

void PieceEnds::putTogether() {
  std::lock_guard<std::mutex> guard(lock_);
  if (taken_ > 0) return;
  table_ = tableOfAll();
  tabled_ = true;
}

void PieceEnds::spoil() {
  std::lock_guard<std::mutex> guard(lock_);
  spoiled_ = true;
}

std::optional<std::vector<NodeRecord>> PieceEnds::table() {
  std::lock_guard<std::mutex> guard(lock_);
  if (spoiled_) return std::nullopt;  // also where the table was made before
  if (!tabled_) table_ = tableOfAll();
  tabled_ = false;
  return std::move(table_);
}

namespace {

using Ends = std::vector<NodeRecord>;
using InOrder = std::vector<std::pair<std::uint64_t, NodeRecord>>;  // (order first found, node)

// Lists of ends, each in the order first found, as one in that order: the
// earliest of the lists' next ends, one after the other.
Ends mergedInOrder(const std::vector<InOrder>& lists, std::size_t total) {
  std::vector<std::size_t> next(lists.size(), 0);
  Ends nodes;
  nodes.reserve(total);
  for (std::size_t n = 0; n < total; ++n) {
    std::size_t earliest = lists.size();
    for (std::size_t list = 0; list < lists.size(); ++list) {
      if (next[list] == lists[list].size()) continue;
      if (earliest == lists.size() || lists[list][next[list]].first < lists[earliest][next[earliest]].first) {
        earliest = list;
      }
    }
    nodes.push_back(lists[earliest][next[earliest]++].second);
  }
  return nodes;
}

}  // namespace

// The counts of all threads put together: a count is the sum of theirs, the
// place first found the earliest of theirs. With as many slots each, an end
// lies in or just after the same slot in every one of them, so the slots
// are split into parts, each put together from every count on a thread of
// its own, in a table small enough to stay in that thread's cache.
std::optional<std::vector<NodeRecord>> PieceEnds::tableOfAll() {
  if (spoiled_) return std::nullopt;
  if (all_.empty()) return Ends{};
  std::size_t slots = 0;
  for (const std::unique_ptr<EndCounts>& counts : all_) {
    if (counts->overflowed()) return std::nullopt;
    slots = std::max(slots, counts->slots_.size());
  }
  for (const std::unique_ptr<EndCounts>& counts : all_) counts->growTo(slots);
  int parts = static_cast<int>(std::clamp<std::size_t>(slots / 4096, 1, 8));
  std::vector<InOrder> found(static_cast<std::size_t>(parts));
  std::vector<char> overflowed(static_cast<std::size_t>(parts), 0);
  runInParallel(parts, [&](int part) {
    Share share = shareOf(slots, parts, part);
    EndCounts joined(std::max<std::size_t>((share.end - share.begin) / 2, 1024));
    for (const std::unique_ptr<EndCounts>& counts : all_) joined.addHomedIn(*counts, share.begin, share.end);
    overflowed[std::size_t(part)] = joined.overflowed();
    InOrder& ends = found[std::size_t(part)];
    ends.reserve(joined.used_);
    for (const EndCounts::Slot& end : joined.slots_) {
      if (end.key == EndCounts::kEmpty) continue;
      ends.push_back({end.orderAndCount >> 16,
                      {std::bit_cast<float>(static_cast<std::uint32_t>(end.key >> 32)),
                       std::bit_cast<float>(static_cast<std::uint32_t>(end.key)),
                       static_cast<std::int16_t>(end.orderAndCount & EndCounts::kSaturated)}});
    }
    std::sort(ends.begin(), ends.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  });
  std::size_t distinct = 0;
  for (std::size_t part = 0; part < found.size(); ++part) {
    if (overflowed[part]) return std::nullopt;
    distinct += found[part].size();
  }
  if (distinct > static_cast<std::size_t>(kMaxNodes)) return std::nullopt;
  return mergedInOrder(found, distinct);
}

}  // namespace kestrel
