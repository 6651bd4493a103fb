/*
 * Reads index entries in order and gathers what each one shows in one EntryRangeSurvey: class and
 * code counts, findings, and the records it claims. surveyEntries drives the loop and the progress
 * calls, while the surveyor looks at one entry at a time, first at its raw bytes, then at its
 * numbers, and writes through a reference into the caller's result. Surveys of separate ranges are
 * joined by addCounts in entry order, since the earlier one wins where both name an entry.
 */
#include "tools/entry_survey.h"

#include "database/code_class.h"
#include "database/coordinate_file_format.h"
#include "database/record_routines.h"
#include "tools/mbf_fields.h"
#include "tools/record_numbers.h"

namespace kestrel::tools {

namespace {

constexpr std::uint64_t kEntriesBetweenAdvances = 4096;

class EntrySurveyor {
 public:
  EntrySurveyor(ReadOnlyDataBase& dataBase, EntryRangeSurvey& result)
      : files_(dataBase.files()), recordsHeld_(dataBase.coordinates().recordsHeld()), result_(result) {}

  void survey(float k) {
    EntryRecord entry = readEntry(files_, k);
    const std::uint8_t* fields = files_.index.buffer().data();
    // Looks at the stored bytes while the index buffer still holds the record of entry k; the
    // numbers read from them no longer show an odd exponent byte.
    if (anyMbfOddity(fields, 5)) addOddFields(fields, k);

    CodeClass kind = codeClass(entry.code);
    ClassTally& tally = result_.classes[static_cast<std::size_t>(kind)];
    ++tally.entries;
    result_.codes.add(entry.code);
    if (kind == CodeClass::kNone) add({FindingKind::kCodeOfNoClass, k, entry.code});
    bool lineWork = kind == CodeClass::kLine || kind == CodeClass::kPolygon;
    if (lineWork && result_.builderBlocker == 0 &&
        (!recordNumberIfValid(entry.firstRecord) || !recordNumberIfValid(entry.lastRecord))) {
      result_.builderBlocker = k;
    }

    std::optional<std::int16_t> count = positionCountIfHeld(entry);
    if (count && *count >= 0) tally.positions += std::uint64_t(*count);
    if (entry.firstRecord <= 0) {
      add({FindingKind::kPassedOver, k, entry.firstRecord});
    } else if (!count || *count < 0) {
      // No count here means that it does not fit 16 bits, so the record numbers tell the
      // direction: 50000 to 10 would count -49989 and is below zero, 10 to 50000 is too large. A
      // count of exactly 0 gets neither a finding nor a claim.
      bool below = count || entry.lastRecord < entry.firstRecord;
      add({below ? FindingKind::kCountBelowZero : FindingKind::kCountTooLarge, k, entry.firstRecord,
           entry.lastRecord});
    } else if (*count > 0) {
      claim(k, entry, *count);
    }
  }

 private:
  void add(const Finding& finding) { result_.findings.push_back(finding); }

  // Bit i stands for field i, in the order of kEntryFieldNames: an odd code and value B give 4 +
  // 16 = 20.
  void addOddFields(const std::uint8_t* fields, float k) {
    unsigned huge = 0, zero = 0;
    for (int i = 0; i < 5; ++i) {
      MbfOddity oddity = mbfOddity(fields + 4 * i);
      if (oddity == MbfOddity::kHugeExponent) huge |= 1u << i;
      if (oddity == MbfOddity::kReadsAsZero) zero |= 1u << i;
    }
    if (huge) add({FindingKind::kEntryHugeExponent, k, double(huge)});
    if (zero) add({FindingKind::kEntryReadsAsZero, k, double(zero)});
  }

  void claim(float k, const EntryRecord& entry, std::int16_t count) {
    std::optional<std::uint32_t> first = recordNumberIfValid(entry.firstRecord);
    if (!first) {
      add({FindingKind::kPastEnd, k, entry.firstRecord, entry.lastRecord, double(recordsHeld_)});
      return;
    }
    RecordSpan span{*first, std::uint32_t(count)};
    auto last = static_cast<std::uint32_t>(span.last());
    if (last > recordsHeld_) add({FindingKind::kPastEnd, k, double(span.first), double(last), double(recordsHeld_)});
    if (span.first <= kLastHeadRecord) add({FindingKind::kOverlapsHead, k, double(span.first), double(last)});
    // Strictly greater, so of several entries ending on the same record the first is named. Claims
    // past the end of the file count too.
    if (last > result_.lastClaimed) {
      result_.lastClaimed = last;
      result_.lastClaimant = k;
    }
    result_.claims.push_back({span.first, last, k});
  }

  DataBaseFiles files_;
  std::uint64_t recordsHeld_;
  EntryRangeSurvey& result_;
};

}  // namespace

void EntryRangeSurvey::addCounts(const EntryRangeSurvey& later) {
  for (std::size_t i = 0; i < classes.size(); ++i) {
    classes[i].entries += later.classes[i].entries;
    classes[i].positions += later.classes[i].positions;
  }
  codes.add(later.codes);
  findings.insert(findings.end(), later.findings.begin(), later.findings.end());
  if (builderBlocker == 0) builderBlocker = later.builderBlocker;
  if (later.lastClaimed > lastClaimed) {
    lastClaimed = later.lastClaimed;
    lastClaimant = later.lastClaimant;
  }
}

EntryRangeSurvey surveyEntries(ReadOnlyDataBase& dataBase, float first, float last,
                               const std::function<void(std::uint64_t)>& advance) {
  EntryRangeSurvey result;
  if (last >= first) result.claims.reserve(std::size_t(last - first) + 1);
  EntrySurveyor surveyor(dataBase, result);
  std::uint64_t sinceAdvance = 0;
  for (float k = first; k <= last;) {
    surveyor.survey(k);
    if (++sinceAdvance == kEntriesBetweenAdvances) {
      advance(sinceAdvance);
      sinceAdvance = 0;
    }
    // At 2^24 adding 1 leaves a single unchanged, so k <= last alone would not end the loop there.
    if (!advanceCounter(k)) break;
  }
  // Tells the remainder, which may be 0: 10000 entries are told as 4096, 4096 and 1808.
  advance(sinceAdvance);
  return result;
}

}  // namespace kestrel::tools
