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

void EndCounts::addAll(const EndCounts& other) {
  Slot batch[kBatch];
  std::size_t held = 0;
  for (const Slot& end : other.slots_) {
    if (end.key == kEmpty) continue;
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
  joinAll();
  table_ = tableOfJoined();
  tabled_ = true;
}

std::optional<std::vector<NodeRecord>> PieceEnds::table() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!tabled_) {
    joinAll();
    table_ = tableOfJoined();
  }
  tabled_ = false;
  if (spoiled_) return std::nullopt;
  return std::move(table_);
}

// The counts of all threads put together, in pairs on several threads: a
// count is the sum of theirs, the place first found the earliest of theirs.
// An overflow stays in the one they make. The one is free to be taken again.
void PieceEnds::joinAll() {
  if (spoiled_ || all_.size() < 2) return;
  std::vector<std::unique_ptr<EndCounts>> counts = std::move(all_);
  while (counts.size() > 1) {
    std::size_t pairs = counts.size() / 2;
    runInParallel(static_cast<int>(pairs), [&](int pair) {
      EndCounts& into = *counts[2 * std::size_t(pair)];
      if (!into.overflowed()) into.addAll(*counts[2 * std::size_t(pair) + 1]);
      if (counts[2 * std::size_t(pair) + 1]->overflowed()) into.overflowed_ = true;
    });
    std::vector<std::unique_ptr<EndCounts>> joined;
    for (std::size_t i = 0; i < counts.size(); i += 2) joined.push_back(std::move(counts[i]));
    counts = std::move(joined);
  }
  all_ = std::move(counts);
  free_.assign(1, all_.front().get());
}

std::optional<std::vector<NodeRecord>> PieceEnds::tableOfJoined() const {
  if (spoiled_) return std::nullopt;
  if (all_.empty()) return std::vector<NodeRecord>{};
  const EndCounts& all = *all_.front();
  if (all.overflowed()) return std::nullopt;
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

}  // namespace kestrel
