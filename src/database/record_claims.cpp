#include "database/record_claims.h"

#include <algorithm>

namespace kestrel {

namespace {

bool ascending(std::span<const RecordClaim> claims) {
  for (std::size_t i = 1; i < claims.size(); ++i) {
    if (claims[i].first < claims[i - 1].first) return false;
  }
  return true;
}

// The furthest last record among claims, with the first entry that reaches it.
struct Furthest {
  std::uint32_t last = 0;
  std::uint32_t entry = 0;  // 0: no claim
  void take(const Furthest& other) {
    if (other.entry == 0) return;
    if (entry == 0 || other.last > last || (other.last == last && other.entry < entry)) *this = other;
  }
};

// Claims in any order: for each in entry order, the furthest of the earlier
// claims whose first record is not past its last record, from a tree of
// prefix maxima over the first records (a Fenwick tree).
std::vector<Overlap> overlapsInAnyOrder(std::span<const RecordClaim> claims) {
  std::vector<std::uint32_t> firsts;
  firsts.reserve(claims.size());
  for (const RecordClaim& claim : claims) firsts.push_back(claim.first);
  std::sort(firsts.begin(), firsts.end());
  firsts.erase(std::unique(firsts.begin(), firsts.end()), firsts.end());
  std::vector<Furthest> tree(firsts.size() + 1);
  std::vector<Overlap> overlaps;
  for (const RecordClaim& claim : claims) {
    // The earlier claims from first records up to this claim's last record.
    std::size_t reach = std::size_t(std::upper_bound(firsts.begin(), firsts.end(), claim.last) - firsts.begin());
    Furthest furthest;
    for (std::size_t i = reach; i > 0; i -= i & (~i + 1)) furthest.take(tree[i]);
    if (furthest.entry != 0 && furthest.last >= claim.first) overlaps.push_back({claim.entry, furthest.entry});
    std::size_t at = std::size_t(std::lower_bound(firsts.begin(), firsts.end(), claim.first) - firsts.begin()) + 1;
    for (std::size_t i = at; i < tree.size(); i += i & (~i + 1)) tree[i].take({claim.last, claim.entry});
  }
  return overlaps;
}

}  // namespace

std::vector<Overlap> overlapsOf(std::span<const RecordClaim> claims) {
  if (!ascending(claims)) return overlapsInAnyOrder(claims);
  std::vector<Overlap> overlaps;
  ClaimsInOrder inOrder;
  for (const RecordClaim& claim : claims) {
    if (std::uint32_t other = inOrder.add(claim)) overlaps.push_back({claim.entry, other});
  }
  return overlaps;
}

bool settledInParts(std::span<const ClaimsInOrder> parts) {
  bool any = false;
  std::uint32_t furthest = 0;  // of the parts before
  for (const ClaimsInOrder& part : parts) {
    if (!part.inOrder_) return false;
    if (part.furthestEntry_ == 0) continue;
    if (any && part.lowestFirst_ <= furthest) return false;
    any = true;
    furthest = std::max(furthest, part.furthestLast_);
  }
  return true;
}

}  // namespace kestrel
