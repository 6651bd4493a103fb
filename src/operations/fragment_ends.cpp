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

EndCounts::EndCounts(const NodeSet* nodes, std::size_t numbers, std::size_t room)
    : nodes_(nodes), known_(nodes ? numbers : 0, OrderAndCount{0}) {
  std::size_t size = 2;
  while (size < 2 * room) size *= 2;
  others_.assign(size, Slot{kEmpty, 0});
}

// The counts and the places first found are sums and least values, the
// same in whatever order the ends come; so are the overflows, which only
// ever start.
void EndCounts::addQueued() {
  int queued = queued_;
  queued_ = 0;
  if (overflowed_ || queued == 0) return;
  std::uint32_t numbers[kBatch];
  if (known_.empty()) {
    std::fill_n(numbers, queued, NodeSet::kNotHeld);
  } else {
    nodes_->numbersOf(queuedKeys_, queued, numbers);
  }
  for (int i = 0; i < queued; ++i) {
    if (numbers[i] != NodeSet::kNotHeld) {
      addKnown(numbers[i], queuedCounts_[i]);
    } else {
      addOther(queuedKeys_[i], queuedCounts_[i]);
    }
  }
}

void EndCounts::noteDistinct() {
  if (++distinct_ > static_cast<std::size_t>(kMaxNodes)) overflowed_ = true;
}

void EndCounts::addKnown(std::uint32_t number, OrderAndCount more) {
  OrderAndCount& held = known_[number];
  if (held == 0) noteDistinct();
  held = joined(held, more);
}

void EndCounts::addOther(std::uint64_t key, OrderAndCount more) {
  std::size_t mask = others_.size() - 1;
  std::size_t slot = slotOf(key, mask);
  for (; others_[slot].key != kEmpty; slot = (slot + 1) & mask) {
    if (others_[slot].key == key) {
      others_[slot].orderAndCount = joined(others_[slot].orderAndCount, more);
      return;
    }
  }
  noteDistinct();
  others_[slot] = {key, joined(0, more)};
  if (2 * ++othersUsed_ > others_.size()) grow();
}

void EndCounts::grow() {
  std::vector<Slot> old = std::move(others_);
  others_.assign(2 * old.size(), Slot{kEmpty, 0});
  std::size_t mask = others_.size() - 1;
  for (const Slot& entry : old) {
    if (entry.key == kEmpty) continue;
    std::size_t slot = slotOf(entry.key, mask);
    while (others_[slot].key != kEmpty) slot = (slot + 1) & mask;
    others_[slot] = entry;
  }
}

void PieceEnds::makeCounts() {
  auto made = std::make_unique<EndCounts>(nodes_, numbers_);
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
  auto made = std::make_unique<EndCounts>(nodes_, numbers_);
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

void PieceEnds::spoil() {
  std::lock_guard<std::mutex> guard(lock_);
  spoiled_ = true;
}

void PieceEnds::putTogether() {
  std::lock_guard<std::mutex> guard(lock_);
  if (taken_ > 0) return;
  table_ = tableOfAll();
  tabled_ = true;
}

std::optional<std::vector<NodeRecord>> PieceEnds::table() {
  std::lock_guard<std::mutex> guard(lock_);
  if (spoiled_) return std::nullopt;  // also where the table was made before
  if (!tabled_) table_ = tableOfAll();
  tabled_ = false;
  return std::move(table_);
}

namespace {

NodeRecord nodeOf(std::uint64_t key, std::uint64_t orderAndCount, std::uint64_t saturated) {
  return {std::bit_cast<float>(static_cast<std::uint32_t>(key >> 32)), std::bit_cast<float>(static_cast<std::uint32_t>(key)),
          static_cast<std::int16_t>(orderAndCount & saturated)};
}

// Adds the counts `more`, by node number, to `sum`: counts add up (held at
// `saturated`), the places first found are the least; 0 stands for no end.
// Without branches, as every node of a large node file is in every count.
// Gives the largest count met.
std::uint64_t addByNumber(std::vector<std::uint64_t>& sum, const std::vector<std::uint64_t>& more,
                          std::uint64_t saturated, Share numbers) {
  constexpr std::uint64_t kNoPlace = (std::uint64_t{1} << 48) - 1;
  std::uint64_t most = 0;
  for (std::size_t n = numbers.begin; n < numbers.end; ++n) {
    std::uint64_t a = sum[n];
    std::uint64_t b = more[n];
    std::uint64_t total = std::min((a & saturated) + (b & saturated), saturated);
    std::uint64_t first = std::min(a == 0 ? kNoPlace : a >> 16, b == 0 ? kNoPlace : b >> 16);
    sum[n] = total == 0 ? 0 : (first << 16) | total;
    most = std::max(most, total);
  }
  return most;
}

// Words of a place first found (above bit 16, below bit 60) over an index,
// sorted on the places: eleven bits a pass, the least first, each pass
// keeping the order of the one before.
void sortOnPlaces(std::vector<std::uint64_t>& words) {
  std::vector<std::uint64_t> sorted(words.size());
  for (int shift = 16; shift < 60; shift += 11) {
    std::vector<std::size_t> starts(2049, 0);
    for (std::uint64_t word : words) ++starts[((word >> shift) & 2047) + 1];
    for (std::size_t digit = 1; digit < starts.size(); ++digit) starts[digit] += starts[digit - 1];
    for (std::uint64_t word : words) sorted[starts[(word >> shift) & 2047]++] = word;
    words.swap(sorted);
  }
}

}  // namespace

// The counts of all threads put together: a count is the sum of theirs, the
// place first found the earliest of theirs; then sorted on those places.
// The counts by number are put together in parts of the numbers on several
// threads: each thread wrote its counts into its own cache, and reading
// them back from there goes faster in parallel.
std::optional<std::vector<NodeRecord>> PieceEnds::tableOfAll() const {
  if (spoiled_) return std::nullopt;
  for (const std::unique_ptr<EndCounts>& counts : all_) {
    if (counts->overflowed()) return std::nullopt;
  }
  std::vector<EndCounts::OrderAndCount> known(numbers_, 0);
  int parts = partsFor(known.size(), 4096);
  std::vector<std::uint64_t> mostOfPart(static_cast<std::size_t>(parts), 0);
  runInParallel(parts, [&](int part) {
    Share numbers = shareOf(known.size(), parts, part);
    std::uint64_t& most = mostOfPart[static_cast<std::size_t>(part)];
    for (const std::unique_ptr<EndCounts>& counts : all_) {
      if (counts->known_.size() != known.size()) continue;
      most = std::max(most, addByNumber(known, counts->known_, EndCounts::kSaturated, numbers));
    }
  });
  for (std::uint64_t most : mostOfPart) {
    if (most > std::uint64_t(kMaxNodes)) return std::nullopt;
  }
  EndCounts others;  // the ends off the nodes
  for (const std::unique_ptr<EndCounts>& counts : all_) {
    for (const EndCounts::Slot& end : counts->others_) {
      if (end.key != EndCounts::kEmpty) others.addOther(end.key, end.orderAndCount);
    }
    if (others.overflowed()) return std::nullopt;
  }
  // Each end as its place first found over its index in `found`, so that
  // sorting the words sorts the ends; a node file holds fewer than 2^16.
  std::vector<NodeRecord> found;
  std::vector<std::uint64_t> places;
  found.reserve(known.size());
  places.reserve(known.size());
  auto note = [&](std::uint64_t key, std::uint64_t orderAndCount) {
    places.push_back(((orderAndCount >> 16) << 16) | found.size());
    found.push_back(nodeOf(key, orderAndCount, EndCounts::kSaturated));
  };
  for (std::uint32_t number = 0; number < known.size(); ++number) {
    if (known[number] != 0) note(nodes_->keyOf(number), known[number]);
  }
  for (const EndCounts::Slot& end : others.others_) {
    if (end.key != EndCounts::kEmpty) note(end.key, end.orderAndCount);
  }
  if (found.size() > static_cast<std::size_t>(kMaxNodes)) return std::nullopt;
  sortOnPlaces(places);
  std::vector<NodeRecord> nodes;
  nodes.reserve(found.size());
  for (std::uint64_t place : places) nodes.push_back(found[place & 0xFFFF]);
  return nodes;
}

}  // namespace kestrel
