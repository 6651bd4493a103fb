/*
 * Turns findings into what a report needs: a severity, a line of text and an order. A Finding is a
 * kind with a few general-purpose numbers, and the kind alone decides what they mean, so the code
 * that records a finding and its case in describe must agree on them. Severity and text are chosen
 * by switches over the kind, while the order rests on how the kinds are declared.
 */
#include "survey/findings.h"

#include <algorithm>

#include "errors/message_number.h"
#include "errors/run_error.h"

namespace kestrel::survey {

namespace {

// The position of a name is its bit number in a finding's mask, so these lists must keep the order
// in which the fields are tested.
constexpr const char* kHeaderFieldNames[] = {"entry count", "second value", "last used record"};
constexpr const char* kEntryFieldNames[] = {"first record", "last record", "code", "value A", "value B"};
constexpr const char* kCornerFieldNames[] = {"x", "y"};

// Spells out a mask of fields and adds the verb to fit their number. The mask arrives as a double
// because findings carry their numbers so. With the entry names, 5 has bits 0 and 2 set and gives
// "first record, code have"; 4 gives "code has".
template <std::size_t N>
std::string fieldList(double mask, const char* const (&names)[N]) {
  auto bits = static_cast<unsigned>(mask);
  std::string list;
  int listed = 0;
  for (std::size_t i = 0; i < N; ++i) {
    if (!(bits & (1u << i))) continue;
    if (listed++ > 0) list += ", ";
    list += names[i];
  }
  return list + (listed > 1 ? " have" : " has");
}

std::string n(double value) { return messageNumber(value); }

// "1 entry", "2 entries".
std::string counted(double value, const char* one, const char* many) { return n(value) + " " + (value == 1 ? one : many); }

// These follow directly on "has" or "have", hence the leading space. In this number format an
// exponent byte e means a magnitude of at least 2^(e - 129): 254 gives 2^125, and 193 gives 2^64,
// whose square, 2^128, is just beyond a single.
constexpr const char* kHuge = " exponent byte 254 or 255 (a magnitude of 2^125 or more)";
constexpr const char* kZero = " exponent byte 0, 1 or 2 with other bytes set: read as 0";
constexpr const char* kSquare =
    " exponent byte 193 to 253 (a magnitude of 2^64 or more, whose square overflows a single)";

// Here a is the number of surplus bytes and b the size of the whole file.
std::string bytesPastEnd(const std::string& name, const Finding& f) {
  return name + " holds " + counted(f.a, "byte", "bytes") + " past the end of the data base's records (" +
         counted(f.b, "byte", "bytes") + " in all)";
}

// The files and the header, the corners, the entries, the node file.
int placeOf(FindingKind kind) {
  // Compares the kinds by their order of declaration, so a new kind must be declared within the
  // group it belongs to, or it is sorted into the wrong part of the report.
  if (kind < FindingKind::kCornerHugeExponent) return 0;
  if (kind < FindingKind::kEntryHugeExponent) return 1;
  if (kind < FindingKind::kNodeFileMissing) return 2;
  return 3;
}

}  // namespace

Severity severityOf(const Finding& finding) {
  switch (finding.kind) {
    case FindingKind::kEntryRecords:
      // The detail of this kind is an EntryFault, and only the entry passed over is mild enough
      // for a warning.
      return EntryFault(finding.detail) == EntryFault::kPassedOver ? Severity::kWarning : Severity::kFault;
    case FindingKind::kHeaderReadsAsZero:
    case FindingKind::kCornerReadsAsZero:
    case FindingKind::kEntryReadsAsZero:
    case FindingKind::kCodeOfNoClass:
    case FindingKind::kPositionReadsAsZero:
    case FindingKind::kIndexBytesPastEnd:
    case FindingKind::kCoordinateBytesPastEnd:
    case FindingKind::kNodeBytesPastEnd:
    case FindingKind::kCornerSquareOverflows:
    case FindingKind::kPositionSquareOverflows:
      return Severity::kWarning;
    // A kind not listed above counts as a fault, so a new warning has to be added to the list.
    default:
      return Severity::kFault;
  }
}

// The subject is the number of the entry, corner or node concerned, depending on the kind. The
// entry prefix is built in advance for all kinds but used only by those about an entry.
std::string describe(const Finding& f, const FileNames& files) {
  const std::string& nodeFile = files.nodes;
  std::string entry = "entry " + n(f.subject) + ": ";
  switch (f.kind) {
    case FindingKind::kIndexCutRecord:
      return "index file: " + files.index + ": " + cutRecordText(files.indexOnDisk);
    case FindingKind::kCoordinateCutRecord:
      return "coordinate file: " + files.coordinates + ": " + cutRecordText(files.coordinatesOnDisk);
    case FindingKind::kEntryCount:
      // The same detail byte that holds an EntryFault for entry records holds an EntryCountFault
      // here.
      return "header: " + entryCountText(EntryCountFault(f.detail), float(f.a), files.indexOnDisk);
    case FindingKind::kLastUsedPastEnd:
      return "header: last used record " + n(f.a) + ", but the coordinate file holds " + counted(f.b, "record", "records");
    case FindingKind::kLastUsedBelowHead:
      return "header: last used record " + n(f.a) + " lies within the title and corners (records 1 to 5)";
    case FindingKind::kLastUsedBelowEntry:
      return "header: last used record " + n(f.a) + " is below record " + n(f.b) + ", the last of entry " +
             n(f.subject);
    case FindingKind::kHeaderHugeExponent:
      return "header: " + fieldList(f.a, kHeaderFieldNames) + kHuge;
    case FindingKind::kHeaderReadsAsZero:
      return "header: " + fieldList(f.a, kHeaderFieldNames) + kZero;
    case FindingKind::kIndexBytesPastEnd:
      return "index file: " + bytesPastEnd(files.index, f);
    case FindingKind::kCoordinateBytesPastEnd:
      return "coordinate file: " + bytesPastEnd(files.coordinates, f);
    case FindingKind::kCornerHugeExponent:
      return "corner " + n(f.subject) + ": " + fieldList(f.a, kCornerFieldNames) + kHuge;
    case FindingKind::kCornerReadsAsZero:
      return "corner " + n(f.subject) + ": " + fieldList(f.a, kCornerFieldNames) + kZero;
    case FindingKind::kCornerSquareOverflows:
      return "corner " + n(f.subject) + ": " + fieldList(f.a, kCornerFieldNames) + kSquare;
    case FindingKind::kEntryHugeExponent:
      return entry + fieldList(f.a, kEntryFieldNames) + kHuge;
    case FindingKind::kEntryReadsAsZero:
      return entry + fieldList(f.a, kEntryFieldNames) + kZero;
    case FindingKind::kCodeOfNoClass:
      return entry + "code " + n(f.a) + " has no class";
    case FindingKind::kEntryRecords:
      // The survey stored the entry's first and last record, both singles, in a and b, so
      // converting them back loses nothing.
      return entry + entryFaultText(EntryFault(f.detail), {float(f.a), float(f.b)}, files.coordinatesOnDisk, f.c);
    case FindingKind::kPositionHugeExponent:
      // For position values a is a count, not a mask of fields, and b is the record of the first
      // one. With a = 3 and b = 12 the line reads "3 position values have", then the oddity, then
      // "the first in record 12".
      return entry + n(f.a) + (f.a == 1 ? " position value has" : " position values have") + kHuge +
             ", the first in record " + n(f.b);
    case FindingKind::kPositionReadsAsZero:
      return entry + n(f.a) + (f.a == 1 ? " position value has" : " position values have") + kZero +
             ", the first in record " + n(f.b);
    case FindingKind::kPositionSquareOverflows:
      return entry + n(f.a) + (f.a == 1 ? " position value has" : " position values have") + kSquare +
             ", the first in record " + n(f.b);
    case FindingKind::kNodeFileMissing:
      return "node file: " + nodeFile + " is missing";
    case FindingKind::kNodeFileNoCount:
      return "node file: " + nodeFile + " holds " + counted(f.a, "byte", "bytes") + ", too few for its node count";
    case FindingKind::kNodeFileShort:
      return "node file: " + nodeFile + " holds " + counted(f.a, "byte", "bytes") + ", too few for its node count of " +
             n(f.b);
    case FindingKind::kNodePadding:
      return "node file: bytes 3 to 10 of record 1 are not eight spaces";
    case FindingKind::kNodeCountDiffers:
      return "node file: node count " + n(f.a) + ", but the node builder finds " + counted(f.b, "node", "nodes");
    case FindingKind::kNodeDiffers:
      return "node file: node " + n(f.subject) + " differs from the node builder's: (" + n(f.a) + ", " + n(f.b) +
             ") with " + counted(f.c, "end", "ends");
    case FindingKind::kNodeBuilderFails:
      // Here a is the number of the error that stopped the node builder; a subject of 0 means that
      // no single entry can be named.
      return "node file: not compared: the node builder ends with " +
             std::string(errorMessage(static_cast<int>(f.a))) +
             (f.subject > 0 ? " at entry " + n(f.subject) : std::string(" on this data base"));
    case FindingKind::kNodeBytesPastEnd:
      return "node file: " + bytesPastEnd(nodeFile, f);
  }
  // Reached only by a value that matches none of the cases, which gives an empty text.
  return {};
}

// Orders by part of the data base, then by subject within the part. Entry 9, corner 3 and entry 2
// come out as corner 3, entry 2, entry 9. The sort is stable, so several findings on one entry
// keep the order in which they were added.
void sortForReport(std::vector<Finding>& findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& x, const Finding& y) {
    int px = placeOf(x.kind), py = placeOf(y.kind);
    if (px != py) return px < py;
    // File and header findings all compare as equal, which leaves them in the order they were
    // found.
    return px == 0 ? false : x.subject < y.subject;
  });
}

}  // namespace kestrel::survey
