// One table of damaged data bases for every reader: each case is the sound
// data base D (soundDataBase) damaged one way, with what each reader does
// with it, so that the readers' tests ask them all the same question. The
// readers that judge a data base (check, info, draw, the GIS driver) judge
// it alike; the menu's export reads as the menu always has.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kestrel::test {

// D.NDX, D.LSF and D.NOD in the current directory: the title DAMAGED, a sheet
// of 100 by 100, and four entries in coordinate records 6 to 14: a line of
// code 10 (10,10) (20,10) (30,20), a single position of code 150 (40,40), a
// closed polygon of code 410 (50,50) (60,50) (60,60) (50,50) and a text of
// code 510 (70,70) whose value A is 1; the node file as the node builder
// writes it: (10,10) with 1 end, (30,20) with 1, (50,50) with 2.
void writeSoundDataBase();

// What each reader does, in a line each reader's test makes of what it sees.
struct DamageCase {
  const char* name;  // for gtest: letters and digits only
  void (*damage)();
  // check D: every line, faults first (the count line follows from them);
  // the status is 1 when there is a fault.
  std::vector<const char*> check;
  // info D: the positions of the classes line, single position, position
  // set, polygon, text and no class; the extent line; "damaged N" where it
  // reports damaged entries.
  const char* info;
  // draw D --nodes: the marks in the order painted, each as its kind and its
  // positions, "damaged N" where it leaves entries out, "nodes N"; or the
  // error it ends with.
  const char* draw;
  // The GIS driver: the feature ids each layer gives, and a part of its
  // warnings ("" where it warns of nothing).
  const char* driver;
  const char* driverWarning;
  // Menu choice 2 with -1 into an ASCII file: each entry line's number and
  // position count, "zeros N" for coordinates written as 0.000; or the
  // message of the fatal-error report.
  const char* exported;
};

const std::vector<DamageCase>& damageCases();
// gtest shows a case by its name, not its bytes.
void PrintTo(const DamageCase& damage, std::ostream* out);

// base.NDX and base.LSF with `entries` entries of code 150 that overlap like
// the links of a chain: entry k holds records k + 5 and k + 6, so every entry
// from the second on overlaps the one before. Enough entries are shared out
// among several parts, each part's first reaching back into the part before.
void writeChainedEntries(const std::string& base, int entries);

// Byte offsets of fields: index record k + 1 starts at 20 k, coordinate
// record n at 8 (n - 1).
enum class EntryField { kFirst, kLast, kCode, kValueA, kValueB };
std::size_t entryField(int k, EntryField field);
std::size_t positionField(int record, int field);

}  // namespace kestrel::test
