/*
 * Runs fragmenting from typed answers to files on disk and compares what it leaves with pieces
 * written out by hand. A test stores a small data base IN and its node file, types the data base
 * names at the console, and reads OUT back by name once the run is over. The rule behind the
 * expected pieces is that line work is cut at a position that equals a node and is neither the
 * first nor the last, and that both pieces keep that position. Two tests go further along the
 * chain, taking IN from select and feeding OUT to a second fragmenting, and the node set is also
 * checked alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "database/data_base.h"
#include "errors/run_error.h"
#include "menu/menu_choices.h"
#include "operations/node_set.h"
#include "shell/main_menu.h"
#include "support/data_base_files.h"
#include "support/menu_run.h"
#include "support/raised_error.h"

namespace kestrel {
namespace {

using test::nodeFileBytes;
using test::readDataBase;
using test::readNodes;
using test::StoredDataBase;
using test::TestDataBase;
using test::storedAs;
using test::TestEntry;
using test::writeBytes;
using test::writeDataBase;

using Positions = std::vector<Position>;

// What one output entry should hold: the code it carries and its positions.
struct Expected {
  float code;
  Positions positions;
};

// Tests hand data from step to step through named files, so a test that fragments several inputs
// into OUT removes the old output between them.
class FragmentTest : public ::testing::Test, protected test::MenuRun {
 protected:
  // Nodes are stored in the order given with duplicates kept, each with an end count of 1. Their
  // number goes into 16 bits, so a test can give at most 32767.
  void writeInput(std::vector<TestEntry> entries, const std::vector<Position>& nodes) {
    TestDataBase db;
    db.title = "FRAGMAP";
    db.corners = {{{-1, -2}, {30, -2}, {30, 40}, {-1, 40}}};
    db.entries = std::move(entries);
    writeDataBase("IN", db);
    std::vector<NodeRecord> records;
    for (Position p : nodes) records.push_back({p.x, p.y, 1});
    writeBytes("IN.NOD", nodeFileBytes(static_cast<std::int16_t>(records.size()), records));
  }

  // The answers are the input name and then the output name. No keys may be left over: a run that
  // stopped early or asked fewer questions would fail here even if its output looked right.
  void fragment(const std::string& answers = "IN\nOUT\n") {
    console->type(answers);
    fragmentLineWork(files);
    EXPECT_EQ(console->keysLeft(), 0u);
  }
};

// Output entries numbered 1, 2, ... with positions packed from record 6 on.
void expectPieces(const StoredDataBase& out, const std::vector<Expected>& expected) {
  // Fatal because the loop indexes the output by the expected pieces. It leaves only this helper,
  // so a table of cases goes on with its next case.
  ASSERT_EQ(out.header.entryCount, float(expected.size()));
  EXPECT_EQ(out.header.secondValue, 5);
  float next = 6;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const auto& entry = out.entries[k];
    SCOPED_TRACE("output entry " + std::to_string(k + 1));
    EXPECT_EQ(entry.record.firstRecord, next);
    EXPECT_EQ(entry.record.lastRecord, next + float(expected[k].positions.size()) - 1);
    EXPECT_EQ(entry.record.code, expected[k].code);
    EXPECT_EQ(entry.positions, expected[k].positions);
    next += float(expected[k].positions.size());
  }
  // next is now one past the last piece. Pieces of 3 and 2 positions take records 6 to 8 and 9 to
  // 10, so the header must say 10; with no pieces it says 5. A cut position is stored twice, once
  // in each piece.
  EXPECT_EQ(out.header.lastUsedRecord, next - 1);
}

// An entry given by its positions alone. Entries made with storedAs name their first and last
// record instead, so they can point into the positions of other entries or at none.
TestEntry line(float code, Positions positions) { return {code, std::move(positions)}; }

// The pieces are listed in output order and compared by index, so a case fixes the order of the
// cuts as well as their places.
struct FragmentCase {
  const char* name;
  std::vector<TestEntry> entries;
  Positions nodes;
  std::vector<Expected> pieces;
};

// Six distinct points one unit apart on the x axis. Whole numbers this small are held exactly, so
// positions read back can be compared for equality.
const Position A{0, 0}, B{1, 0}, C{2, 0}, D{3, 0}, E{4, 0}, F{5, 0};

std::vector<FragmentCase> fragmentCases() {
  // The next single-precision value after 1, about 1.00000012. A lookup with a tolerance would
  // take it for B and cut there.
  const float justAboveOne = std::nextafter(1.0f, 2.0f);
  // Two cases need working out. Records 6.5 to 8.5 make three positions at 6.5, 7.5 and 8.5, which
  // round to 6, 8 and 8 and so read A, C, C; the node C then cuts at the middle one, giving A C
  // and C C. Records 7 to 6 make a count of 0 and records 8 to 3 a count of -4, and neither gives
  // a piece.
  return {
      {"no node on the entry", {line(10, {A, B, C})}, {{9, 9}}, {{10, {A, B, C}}}},
      {"ends on nodes, no interior node", {line(10, {A, B, C, D})}, {A, D}, {{10, {A, B, C, D}}}},
      {"interior node", {line(10, {A, B, C, D, E})}, {C}, {{10, {A, B, C}}, {10, {C, D, E}}}},
      {"consecutive nodes", {line(10, {A, B, C, D, E})}, {B, C},
       {{10, {A, B}}, {10, {B, C}}, {10, {C, D, E}}}},
      {"node at the first position only", {line(10, {A, B, C})}, {A}, {{10, {A, B, C}}}},
      {"interior node and node at the last position", {line(10, {A, B, C, D, E, F})}, {C, F},
       {{10, {A, B, C}}, {10, {C, D, E, F}}}},
      {"node at the last position only", {line(10, {A, B, C})}, {C}, {{10, {A, B, C}}}},
      {"one-position entry on a node", {line(10, {B})}, {B}, {{10, {B}}}},
      {"polygon ring cut at interior nodes", {line(450, {A, B, {1, 1}, {0, 1}, A})}, {B, {0, 1}},
       {{450, {A, B}}, {450, {B, {1, 1}, {0, 1}}}, {450, {{0, 1}, A}}}},
      {"polygon ring whose only node is its closing position", {line(400, {A, B, {1, 1}, A})}, {A},
       {{400, {A, B, {1, 1}, A}}}},
      {"same node passed twice", {line(10, {A, B, C, B, D})}, {B},
       {{10, {A, B}}, {10, {B, C, B}}, {10, {B, D}}}},
      {"a node listed twice cuts once", {line(10, {A, B, C})}, {B, B}, {{10, {A, B}}, {10, {B, C}}}},
      {"last-bit difference in x is no cut", {line(10, {A, {justAboveOne, 0}, C})}, {B},
       {{10, {A, {justAboveOne, 0}, C}}}},
      {"last-bit difference in y is no cut", {line(10, {A, {1, std::nextafter(0.5f, 1.0f)}, C})}, {{1, 0.5f}},
       {{10, {A, {1, std::nextafter(0.5f, 1.0f)}, C}}}},
      {"both line ranges and the polygon range at their bounds",
       {line(1, {A, B, C}), line(99, {A, B, C}), line(600, {A, B}), line(699, {A, B}), line(499, {B, C})}, {B},
       {{1, {A, B}}, {1, {B, C}}, {99, {A, B}}, {99, {B, C}}, {600, {A, B}}, {699, {A, B}}, {499, {B, C}}}},
      {"other codes and firstRecord 0 or below are left out, numbering has no gaps",
       {line(100, {A, B, C}), line(10, {A, B, C}), line(299, {A}), line(350, {A, B, C}), line(550, {A}),
        line(0, {A, B}), line(-10, {A, B}), line(700, {A, B}), line(99.5f, {A, B}), storedAs(10, 0, 1),
        storedAs(10, -6, -5), line(20, {C, D})},
       {B},
       {{10, {A, B}}, {10, {B, C}}, {20, {C, D}}}},
      {"record numbers between whole ones round, half to even, among entries on whole ones",
       {line(10, {A, B, C}), storedAs(20, 6.5f, 8.5f), line(30, {D, C, E})}, {C},
       {{10, {A, B, C}}, {20, {A, C}}, {20, {C, C}}, {30, {D, C}}, {30, {C, E}}}},
      {"an entry with no positions gives none and repeats nothing",
       {line(10, {A, B, C}), storedAs(10, 7, 6), storedAs(10, 8, 3), line(20, {D, E})}, {B},
       {{10, {A, B}}, {10, {B, C}}, {20, {D, E}}}},
  };
}

TEST_F(FragmentTest, CutsEntriesAtInteriorNodePositions) {
  for (const FragmentCase& c : fragmentCases()) {
    SCOPED_TRACE(c.name);
    writeInput(c.entries, c.nodes);
    fragment();
    expectPieces(readDataBase("OUT"), c.pieces);
    // With the old output gone, what the next case reads back can only come from its own run.
    std::filesystem::remove("OUT.NDX");
    std::filesystem::remove("OUT.LSF");
  }
}

TEST_F(FragmentTest, CarriesCodeValuesTitleAndCorners) {
  TestEntry first = line(10, {A, B, C});
  first.valueA = 7;
  first.valueB = -3;
  TestEntry second = line(20, {D, E});
  second.valueA = 11;
  second.valueB = 12;
  writeInput({first, second}, {B});
  fragment();
  StoredDataBase out = readDataBase("OUT");
  ASSERT_EQ(out.entries.size(), 3u);
  // The node B cuts the first entry in two, so output entries 0 and 1 both carry its values and
  // entry 2 is the second input entry, uncut.
  for (int k : {0, 1}) {
    EXPECT_EQ(out.entries[k].record.valueA, 7);
    EXPECT_EQ(out.entries[k].record.valueB, -3);
  }
  EXPECT_EQ(out.entries[2].record.valueA, 11);
  EXPECT_EQ(out.entries[2].record.valueB, 12);
  // The seven letters come back padded with a space to eight characters.
  EXPECT_EQ(out.title, "FRAGMAP ");
  EXPECT_EQ(out.corners, (CornerPositions{{{-1, -2}, {30, -2}, {30, 40}, {-1, 40}}}));
}

// A run that ends on a fatal error leaves a header that describes the
// entries written before it.
TEST_F(FragmentTest, HeaderOnDiskDescribesTheEntriesWrittenSoFar) {
  // 40000 positions cannot be counted in 16 bits: Overflow ends the run there.
  writeInput({line(10, {A, B, C}), storedAs(10, 6, 40005), line(20, {D, E})}, {B});
  console->type("IN\nOUT\n");
  EXPECT_EQ(test::raisedError([&] { fragmentLineWork(files); }), kOverflow);
  files.closeAll();  // as the run does on its way to the report
  StoredDataBase out = readDataBase("OUT");
  // The entry after the overflowing one is not reached, so the header counts just the two pieces
  // of the first entry.
  expectPieces(out, {{10, {A, B}}, {10, {B, C}}});
  EXPECT_EQ(out.title, "FRAGMAP ");
}

TEST_F(FragmentTest, NodeFileWithNoUsableNodesCopiesLineWorkWhole) {
  struct NodeFileCase {
    const char* name;
    bool present;
    std::int16_t nodeCount;
  };
  for (const NodeFileCase& c : {NodeFileCase{"missing", false, 0}, NodeFileCase{"count 0", true, 0},
                                NodeFileCase{"negative count", true, -4}}) {
    SCOPED_TRACE(c.name);
    writeInput({line(10, {A, B, C}), line(450, {A, B, A})}, {});
    // writeInput has just written a node file with a count of 0; the missing case needs it gone.
    std::filesystem::remove("IN.NOD");
    // The records after a non-positive count would cut at B if they were read.
    if (c.present) writeBytes("IN.NOD", nodeFileBytes(c.nodeCount, {{1, 0, 1}}));
    fragment();
    expectPieces(readDataBase("OUT"), {{10, {A, B, C}}, {450, {A, B, A}}});
    // A missing node file reads as an empty one and is not created.
    EXPECT_EQ(std::filesystem::exists("IN.NOD"), c.present);
    for (const char* file : {"OUT.NDX", "OUT.LSF", "OUT.NOD"}) std::filesystem::remove(file);
  }
}

TEST_F(FragmentTest, EmptyInputGivesEmptyOutputWithTitleCornersAndEmptyNodeFile) {
  writeInput({}, {B});
  fragment();
  StoredDataBase out = readDataBase("OUT");
  EXPECT_EQ(out.header.entryCount, 0);
  EXPECT_EQ(out.header.secondValue, 5);
  EXPECT_EQ(out.header.lastUsedRecord, 5);
  EXPECT_EQ(out.title, "FRAGMAP ");
  EXPECT_EQ(out.corners[0], (Position{-1, -2}));
  EXPECT_EQ(test::readBytes("OUT.NOD"), nodeFileBytes(0, {}));
  // An empty output gets no closing line about its size.
  EXPECT_EQ(console->transcript().find("OUTPUT DATA BASE HAS"), std::string::npos);
}

// A long line crossed by many nodes: the piece and the node list have no
// fixed capacity.
TEST_F(FragmentTest, LongEntriesAndLargeNodeListsAreCutEverywhere) {
  Positions positions;
  Positions nodes;
  for (int i = 0; i < 9000; ++i) positions.push_back({float(i), 1});
  // Nodes at x = 2, 5, ... 8999 make 3000, the last of them on the line's final position.
  for (int i = 2; i < 9000; i += 3) nodes.push_back({float(i), 1});
  writeInput({line(10, positions)}, nodes);
  fragment();
  StoredDataBase out = readDataBase("OUT");
  // A cut at every third position; the cut at the last position leaves nothing behind.
  ASSERT_EQ(out.entries.size(), nodes.size());
  EXPECT_EQ(out.entries[0].positions, (Positions{{0, 1}, {1, 1}, {2, 1}}));
  EXPECT_EQ(out.entries.back().positions, (Positions{{8996, 1}, {8997, 1}, {8998, 1}, {8999, 1}}));
  // The 2999 interior cuts each store one position twice, so 9000 positions become 11999, and
  // after the first 5 records the last one used is 12004.
  EXPECT_EQ(out.header.lastUsedRecord, 5 + 9000 + float(nodes.size()) - 1);
}

// A network of lines that meet at their ends, made into a data base and its
// node file by select: the cut lines share their new ends at the nodes.
TEST_F(FragmentTest, AfterSelectTheOutputNodeFileCountsEveryPieceEnd) {
  TestDataBase source;
  source.entries = {
      line(10, {{0, 0}, {5, 0}, {10, 0}}),         // the main road; the side road starts at (5, 0)
      line(20, {{5, 0}, {5, 5}, {5, 10}}),         // the side road; the lane ends on it at (5, 5)
      line(30, {{0, 5}, {5, 5}}),                  // the lane
      line(450, {{10, 0}, {10, 5}, {5, 5}, {10, 0}}),  // a block whose ring passes the lane's end
      line(150, {{5, 0}}),                         // a single position: no node, no cut
  };
  writeDataBase("SRC", source);
  console->type("SRC\nIN\n-1\n");
  // Select has to run first: it makes both IN and the node file that decides the cuts.
  selectByCode(files);
  fragment();
  StoredDataBase out = readDataBase("OUT");
  expectPieces(out, {{10, {{0, 0}, {5, 0}}},
                     {10, {{5, 0}, {10, 0}}},
                     {20, {{5, 0}, {5, 5}}},
                     {20, {{5, 5}, {5, 10}}},
                     {30, {{0, 5}, {5, 5}}},
                     {450, {{10, 0}, {10, 5}, {5, 5}}},
                     {450, {{5, 5}, {10, 0}}}});
  std::int16_t nodeCount = 0;
  std::vector<NodeRecord> nodes = readNodes("OUT", &nodeCount);
  struct Node {
    float x, y;
    std::int16_t endCount;
  };
  // Nodes stand in the order their ends are first met, going through the pieces. At (5, 5) five
  // ends meet: two of the side road, one of the lane and two of the ring. The counts add up to 14,
  // two ends for each of the 7 pieces.
  const Node expected[] = {{0, 0, 1}, {5, 0, 3}, {10, 0, 3}, {5, 5, 5}, {5, 10, 1}, {0, 5, 1}};
  ASSERT_EQ(nodeCount, 6);
  ASSERT_EQ(nodes.size(), 6u);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(nodes[i].x, expected[i].x) << i;
    EXPECT_EQ(nodes[i].y, expected[i].y) << i;
    EXPECT_EQ(nodes[i].endCount, expected[i].endCount) << i;
  }

  // The output's nodes are all at piece ends, so fragmenting it again changes nothing.
  fragment("OUT\nAGAIN\n");
  StoredDataBase again = readDataBase("AGAIN");
  ASSERT_EQ(again.entries.size(), out.entries.size());
  for (std::size_t k = 0; k < out.entries.size(); ++k) {
    EXPECT_EQ(again.entries[k].record, out.entries[k].record);
    EXPECT_EQ(again.entries[k].positions, out.entries[k].positions);
  }
  // The same pieces in the same order meet the same ends, so the node files match byte for byte.
  EXPECT_EQ(test::readBytes("AGAIN.NOD"), test::readBytes("OUT.NOD"));
}

// -0 cannot be stored in the files, so the set is checked on its own for it.
TEST(NodeSet, MatchesExactPairsWithMinusZeroEqualToZero) {
  NodeSet nodes;
  nodes.insert({0, 3});
  nodes.insert({-2.5f, -0.0f});
  for (int i = 0; i < 5000; ++i) nodes.insert({float(i) * 0.5f, float(i % 7)});
  EXPECT_TRUE(nodes.contains({-0.0f, 3}));
  EXPECT_TRUE(nodes.contains({-2.5f, 0}));
  // The first node with x and y swapped. The loop above gives x = 3 only with y = 6, so this pair
  // is not held.
  EXPECT_FALSE(nodes.contains({3, 0}));
  EXPECT_FALSE(nodes.contains({std::nextafter(0.0f, 1.0f), 3}));
  for (int i = 0; i < 5000; ++i) {
    ASSERT_TRUE(nodes.contains({float(i) * 0.5f, float(i % 7)})) << i;
    // Every y held is a whole number, so a quarter more is a miss even among thousands of nodes.
    ASSERT_FALSE(nodes.contains({float(i) * 0.5f, float(i % 7) + 0.25f})) << i;
  }
}

TEST_F(FragmentTest, RefusesTheInputDataBaseAsOutput) {
  writeInput({line(10, {A, B, C})}, {B});
  std::vector<unsigned char> before = test::readBytes("IN.NDX");
  // The x is the key that answers the retry message. OUT then follows directly, as only the output
  // name is asked again.
  fragment("IN\nIN\nxOUT\n");
  EXPECT_NE(console->transcript().find("INPUT AND OUTPUT DATA BASE MUST DIFFER. HIT ANY KEY TO RETRY"),
            std::string::npos);
  EXPECT_EQ(test::readBytes("IN.NDX"), before);
  EXPECT_EQ(readDataBase("OUT").entries.size(), 2u);
}

TEST_F(FragmentTest, MenuChoiceSixRunsAgainAfterBeingAbandoned) {
  writeInput({line(10, {A, B, C})}, {B});
  // The first run is abandoned with empty answers before a data base is named and the second after
  // IN is named; the third is carried through, and 8 leaves the menu.
  console->type("6\n\n\n6\nIN\n\n6\nIN\nOUT\n8\n");
  runMainMenu(files);
  // An abandoned run that took too many or too few answers would shift the later ones and show up
  // here or in the pieces.
  EXPECT_EQ(console->keysLeft(), 0u);
  expectPieces(readDataBase("OUT"), {{10, {A, B}}, {10, {B, C}}});
}

}  // namespace
}  // namespace kestrel
