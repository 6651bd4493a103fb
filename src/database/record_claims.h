// The last fault of an entry's records, which no entry shows alone: records
// that an earlier entry's records overlap (the title and corners aside, see
// held_records.h). An entry whose records overlap those of any entry before
// it, in entry order, has that fault; the earlier entry named is the one of
// those whose records reach furthest, the first of them where several do.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "database/data_base.h"
#include "database/held_records.h"

namespace kestrel {

// The records first to last of an entry that holds them, and which entry it
// is: its entry number, from 1.
struct RecordClaim {
  std::uint32_t first;
  std::uint32_t last;
  std::uint32_t entry;
};

struct Overlap {
  std::uint32_t entry;  // the entry at fault
  std::uint32_t other;  // the earlier entry whose records its own overlap
  friend bool operator==(const Overlap&, const Overlap&) = default;
};

// The overlaps among claims given in entry order, in entry order. Claims
// whose first records ascend, as a data base written by the program gives
// them, take one pass; others a pass over them in order of first record too.
std::vector<Overlap> overlapsOf(std::span<const RecordClaim> claims);

// The rule decided as the claims of a part of the entries come in, for
// readers that read parts of the entries side by side and keep no claims:
// exact as long as the claims' first records ascend within the part and no
// part reaches back into an earlier one (see settledInParts); otherwise the
// claims must be gone through again with overlapsOf.
class ClaimsInOrder {
 public:
  // The entry whose records the next claim's overlap, 0 for none; nothing
  // said once the claims no longer ascend (inOrder() then is false).
  std::uint32_t add(const RecordClaim& claim) {
    if (claim.first < lastFirst_) inOrder_ = false;
    lastFirst_ = claim.first;
    if (lowestFirst_ == 0) lowestFirst_ = claim.first;
    std::uint32_t other = inOrder_ && furthestEntry_ != 0 && claim.first <= furthestLast_ ? furthestEntry_ : 0;
    if (furthestEntry_ == 0 || claim.last > furthestLast_) {
      furthestLast_ = claim.last;
      furthestEntry_ = claim.entry;
    }
    return other;
  }
  bool inOrder() const { return inOrder_; }

 private:
  friend bool settledInParts(std::span<const ClaimsInOrder> parts);
  bool inOrder_ = true;
  std::uint32_t lastFirst_ = 0;
  std::uint32_t lowestFirst_ = 0;  // of the part's first claim; 0 for a part without claims
  std::uint32_t furthestLast_ = 0;
  std::uint32_t furthestEntry_ = 0;
};

// Whether what the parts (consecutive runs of entries, in order) said as
// their claims came in is the whole rule: each part's claims ascend, and
// each part's first claim lies past every record of the parts before it.
bool settledInParts(std::span<const ClaimsInOrder> parts);

// The overlaps among entries 1 to `entries`, for a reader whose parts did
// not settle them: entryAt(k) gives entry k as the files hold it.
template <class EntryAt>
std::vector<Overlap> overlapsOfEntries(std::uint32_t entries, const RecordsOnDisk& coordinates, EntryAt entryAt) {
  std::vector<RecordClaim> claims;
  for (std::uint32_t k = 1; k <= entries; ++k) {
    EntryRecords records = entryRecords(entryAt(k), coordinates);
    if (records.held() && records.count > 0) {
      claims.push_back({records.first, static_cast<std::uint32_t>(records.last()), k});
    }
  }
  return overlapsOf(claims);
}

}  // namespace kestrel
