// The rules of the records an entry holds, and of entries whose records
// overlap, that every judging reader follows.
#include "database/held_records.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "database/record_claims.h"

namespace kestrel {
namespace {

RecordsOnDisk coordinatesOf(std::uint64_t bytes) { return RecordsOnDisk::of(bytes, 8); }

TEST(EntryRecords, EachFaultIsTheFirstThatApplies) {
  RecordsOnDisk file = coordinatesOf(14 * 8);  // records 1 to 14
  RecordsOnDisk cut = coordinatesOf(14 * 8 + 3);
  struct Case {
    float first, last;
    RecordsOnDisk file;
    EntryFault fault;
    std::uint32_t held, count;
  };
  const Case cases[] = {
      {6, 8, file, EntryFault::kNone, 6, 3},
      {6, 5, file, EntryFault::kNone, 0, 0},           // no positions, nothing to hold
      {6, 8.4f, file, EntryFault::kNone, 6, 3},        // the count rounds as positionCount's does
      {0, 3, file, EntryFault::kPassedOver, 0, 0},
      {-6, -5, file, EntryFault::kPassedOver, 0, 0},
      {0.3f, 3, file, EntryFault::kFirstNotWhole, 0, 0},
      {9, 7, file, EntryFault::kCountBelowZero, 0, 0},
      {40000, 1, file, EntryFault::kCountBelowZero, 0, 0},  // beyond 16 bits below zero
      {9, 40000, file, EntryFault::kCountTooLarge, 0, 0},
      {9, 1e30f, file, EntryFault::kCountTooLarge, 0, 0},
      {8.5f, 9, file, EntryFault::kFirstNotWhole, 0, 0},
      {16777215, 16777216, file, EntryFault::kBeyondRecordNumbers, 0, 0},
      {20, 21, file, EntryFault::kPastEnd, 20, 2},
      {14, 15, file, EntryFault::kPastEnd, 14, 2},
      {14, 15, cut, EntryFault::kPartlyOnDisk, 14, 2},
      {15, 15, cut, EntryFault::kPartlyOnDisk, 15, 1},
      {15, 16, cut, EntryFault::kPastEnd, 15, 2},
      {4, 7, file, EntryFault::kOverlapsHead, 4, 4},
      {3, 20, file, EntryFault::kPastEnd, 3, 18},       // past the end before over the head
  };
  for (const Case& c : cases) {
    EntryRecords records = entryRecords({c.first, c.last, 10, 0, 0}, c.file);
    EXPECT_EQ(records.fault, c.fault) << c.first << " to " << c.last;
    EXPECT_EQ(records.first, c.held) << c.first << " to " << c.last;
    EXPECT_EQ(records.count, c.count) << c.first << " to " << c.last;
  }
}

// The common case decided inline gives what the whole rule gives.
TEST(EntryRecords, TheInlineCaseIsTheWholeRule) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> record(-3, 40), span(-3, 40);
  std::uniform_int_distribution<int> kind(0, 9);
  for (int i = 0; i < 200000; ++i) {
    float first = float(record(random));
    if (kind(random) == 0) first += 0.5f;
    if (kind(random) == 1) first = 16777210.0f + float(record(random));
    float last = first + float(span(random));
    if (kind(random) == 2) last += 0.25f;
    if (kind(random) == 3) last = first + 32766.0f + float(span(random) % 3);
    RecordsOnDisk file = coordinatesOf(std::uint64_t(record(random) + 3) * 8 + std::uint64_t(kind(random) % 8));
    EntryRecord entry{first, last, 10, 0, 0};
    EntryRecords inline_ = entryRecords(entry, file);
    EntryRecords whole = entryRecordsOutOfLine(entry, file);
    ASSERT_EQ(inline_.fault, whole.fault) << first << " to " << last;
    ASSERT_EQ(inline_.first, whole.first) << first << " to " << last;
    ASSERT_EQ(inline_.count, whole.count) << first << " to " << last;
  }
}

TEST(EntryCount, IsWholeAndWithinTheWholeRecordsOfTheIndexFile) {
  RecordsOnDisk index = RecordsOnDisk::of(5 * 20 + 7, 20);  // the header, 4 entries and 7 bytes
  EXPECT_EQ(entriesOnDisk(index), 4u);
  EXPECT_EQ(entryCountFault(4, index), EntryCountFault::kNone);
  EXPECT_EQ(entryCountFault(5, index), EntryCountFault::kPastEnd);
  EXPECT_EQ(entryCountFault(2.5f, index), EntryCountFault::kNotWhole);
  EXPECT_EQ(entryCountFault(-1, index), EntryCountFault::kNotWhole);
  EXPECT_EQ(lastEntryOnDisk(1e30f, index), 4.0f);
  EXPECT_EQ(lastEntryOnDisk(2.5f, index), 2.5f);
  EXPECT_EQ(entryCountText(EntryCountFault::kPastEnd, 5, index), "entry count 5, but the index file holds 4 entries");
  EXPECT_EQ(cutRecordText(index), "the last 7 bytes are no whole record (107 bytes in all, records of 20)");
}

// Every pair of claims compared: the entry at fault, and the earlier entry
// whose records reach furthest among those its own overlap.
std::vector<Overlap> overlapsPairByPair(const std::vector<RecordClaim>& claims) {
  std::vector<Overlap> overlaps;
  for (std::size_t k = 0; k < claims.size(); ++k) {
    const RecordClaim* furthest = nullptr;
    for (std::size_t j = 0; j < k; ++j) {
      if (claims[j].first > claims[k].last || claims[j].last < claims[k].first) continue;
      if (!furthest || claims[j].last > furthest->last) furthest = &claims[j];
    }
    if (furthest) overlaps.push_back({claims[k].entry, furthest->entry});
  }
  return overlaps;
}

// Mostly in record order, some reaching back a little; or anywhere.
std::vector<RecordClaim> randomClaims(std::mt19937& random, int count, bool mostlyInOrder) {
  std::vector<RecordClaim> claims;
  std::uint32_t next = 6;
  for (int k = 1; k <= count; ++k) {
    std::uint32_t length = 1 + random() % 6;
    std::uint32_t first = mostlyInOrder ? next - std::uint32_t(random() % 3 == 0 ? random() % 4 : 0)
                                    : 6 + std::uint32_t(random() % (8 * std::uint32_t(count)));
    claims.push_back({first, first + length - 1, std::uint32_t(k)});
    next = std::max(next, first + length + std::uint32_t(random() % 2));
  }
  return claims;
}

TEST(RecordClaims, EveryWayGivesThePairByPairOverlaps) {
  std::mt19937 random(11);
  int settled = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<RecordClaim> claims = randomClaims(random, 1 + int(random() % 60), round % 2 == 0);
    std::vector<Overlap> plain = overlapsPairByPair(claims);
    ASSERT_EQ(overlapsOf(claims), plain) << round;
    // Shared out in parts as a reader reads them: where the parts settle it,
    // what they found as the claims came in is the rule.
    std::vector<ClaimsInOrder> parts;
    std::vector<Overlap> found;
    std::size_t at = 0;
    while (at < claims.size()) {
      std::size_t end = std::min(claims.size(), at + 1 + random() % 20);
      parts.emplace_back();
      for (; at < end; ++at) {
        if (std::uint32_t other = parts.back().add(claims[at])) found.push_back({claims[at].entry, other});
      }
    }
    if (settledInParts(parts)) {
      ++settled;
      EXPECT_EQ(found, plain) << round;
    } else {
      EXPECT_FALSE(parts.size() == 1 && parts[0].inOrder()) << round;  // one part in order settles
    }
  }
  EXPECT_GT(settled, 50);
  EXPECT_LT(settled, 250);
}

TEST(RecordClaims, PartsThatReachBackAreNotSettled) {
  ClaimsInOrder first, second;
  first.add({6, 20, 1});
  second.add({15, 16, 2});  // within the first part's records
  EXPECT_FALSE(settledInParts(std::vector<ClaimsInOrder>{first, second}));
  ClaimsInOrder later;
  later.add({21, 22, 2});
  EXPECT_TRUE(settledInParts(std::vector<ClaimsInOrder>{first, later}));
  ClaimsInOrder unordered;
  unordered.add({30, 31, 3});
  unordered.add({25, 26, 4});
  EXPECT_FALSE(unordered.inOrder());
  EXPECT_FALSE(settledInParts(std::vector<ClaimsInOrder>{first, unordered}));
}

}  // namespace
}  // namespace kestrel
