/*
 * Reads a range of index entries one after another and gathers everything learned about them in
 * one EntryRangeSurvey. Each entry goes through the same path: its raw bytes are checked, its code
 * is tallied, and the coordinate records it claims are worked out and compared with earlier
 * claims. A bad entry becomes a finding and does not stop the survey. The results live in the
 * returned value, so ranges can be surveyed separately.
 */
#include "survey/entry_survey.h"

#include "database/code_class.h"
#include "database/coding.h"
#include "database/record_routines.h"

namespace kestrel::survey {

namespace {

constexpr std::uint64_t kEntriesBetweenAdvances = 4096;

// Keeps a reference to the result it fills, which must outlive it.
class EntrySurveyor {
 public:
  EntrySurveyor(DataBase& dataBase, const RecordsOnDisk& coordinates, EntryRangeSurvey& result)
      : files_(dataBase.files()), coordinates_(coordinates), result_(result) {}

  void survey(float k) {
    EntryRecord entry = readEntry(files_, k);
    // These are the raw bytes of the entry just read, so they must be looked at before another
    // index record replaces them. The decoded entry would not do: an oddity that reads as 0 looks
    // there like a plain 0.
    const std::uint8_t* fields = files_.index.buffer().data();
    if (anyMbfOddity(fields, 5)) addOddFields(fields, k);

    CodeClass kind = codeClass(entry.code);
    ClassTally& tally = result_.classes[static_cast<std::size_t>(kind)];
    ++tally.entries;
    result_.codes.add(entry.code);
    if (kind == CodeClass::kNone) add({FindingKind::kCodeOfNoClass, 0, k, entry.code});
    bool lineWork = kind == CodeClass::kLine || kind == CodeClass::kPolygon;
    // Only the first such entry is kept, since 0 stands for none found so far.
    if (lineWork && result_.builderBlocker == 0 &&
        (!recordNumberIfValid(entry.firstRecord) || !recordNumberIfValid(entry.lastRecord))) {
      result_.builderBlocker = k;
    }

    EntryRecords records = entryRecords(entry, coordinates_);
    if (!records.held()) {
      add({FindingKind::kEntryRecords, std::uint8_t(records.fault), k, entry.firstRecord, entry.lastRecord});
      // An entry passed over is reported but not counted as damaged, in line with severityOf,
      // which makes it a warning.
      if (records.fault != EntryFault::kPassedOver) ++result_.damaged;
    } else if (records.count > 0) {
      tally.positions += records.count;
      RecordClaim claim{records.first, static_cast<std::uint32_t>(records.last()), static_cast<std::uint32_t>(k)};
      if (std::uint32_t other = result_.inOrder.add(claim)) result_.overlaps.push_back({claim.entry, other});
      // The comparison is strict, so of several entries ending at the same record the earliest
      // stays the claimant.
      if (claim.last > result_.lastClaimed) {
        result_.lastClaimed = claim.last;
        result_.lastClaimant = claim.entry;
      }
      result_.claims.push_back(claim);
    }
  }

 private:
  void add(const Finding& finding) { result_.findings.push_back(finding); }

  // Packs the odd fields into masks, bit i for the i-th four-byte field, so that an entry yields
  // at most one finding of each kind. Fields 0 and 2 give 1 + 4 = 5.
  void addOddFields(const std::uint8_t* fields, float k) {
    unsigned huge = 0, zero = 0;
    for (int i = 0; i < 5; ++i) {
      MbfOddity oddity = mbfOddity(fields + 4 * i);
      if (oddity == MbfOddity::kHugeExponent) huge |= 1u << i;
      if (oddity == MbfOddity::kReadsAsZero) zero |= 1u << i;
    }
    if (huge) add({FindingKind::kEntryHugeExponent, 0, k, double(huge)});
    if (zero) add({FindingKind::kEntryReadsAsZero, 0, k, double(zero)});
  }

  DataBaseFiles files_;
  RecordsOnDisk coordinates_;
  EntryRangeSurvey& result_;
};

}  // namespace

EntryRangeSurvey surveyEntries(DataBase& dataBase, const RecordsOnDisk& coordinates, float first, float last,
                               const std::function<void(std::uint64_t)>& advance) {
  EntryRangeSurvey result;
  // An empty range has last below first, and its negative difference must not be converted to an
  // unsigned size.
  if (last >= first) result.claims.reserve(std::size_t(last - first) + 1);
  EntrySurveyor surveyor(dataBase, coordinates, result);
  std::uint64_t sinceAdvance = 0;
  for (float k = first; k <= last;) {
    surveyor.survey(k);
    if (++sinceAdvance == kEntriesBetweenAdvances) {
      advance(sinceAdvance);
      sinceAdvance = 0;
    }
    // The counter is a single: at 2^24 adding 1 gives 2^24 again, so with that as last the loop
    // condition alone would never end the loop.
    if (!advanceCounter(k)) break;
  }
  // Reports the remainder: 5000 entries give 4096, then 904. After an exact multiple, or for an
  // empty range, it reports 0.
  advance(sinceAdvance);
  return result;
}

}  // namespace kestrel::survey
