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

}  // namespace kestrel
