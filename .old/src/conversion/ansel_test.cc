/*
 * Checks the ANSEL conversion against expected tables spelled out here, not derived from the
 * tables under test, so a wrong entry there cannot confirm itself. The single-byte map and the
 * combination table are compared entry by entry first. AnselToPc is then run on every pair of mark
 * and byte, and on whole lines where marks, plain letters and line ends meet.
 */
#include "conversion/ansel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace morax {
namespace {

// Takes ints so that codes above 0x7F and letters can stand in one braced list; as char elements
// such codes would be a narrowing error where char is signed. It also avoids hex escapes that run
// on into a following letter such as 'a'.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string text;
  for (int b : bytes) text.push_back(static_cast<char>(b));
  return text;
}

std::string Convert(const std::string& line, int& faulty) { return AnselToPc(line, faulty); }

// The character map as the ANSEL chart reads, range by range; a pc of -1 keeps the byte.
struct MapRange {
  int first, last, pc;
};
constexpr MapRange kExpectedRanges[] = {
    {0x00, 0x1F, '*'},  {0x20, 0x7E, -1},   {0x7F, 0xA0, '*'},  {0xA1, 0xA1, 'L'},
    {0xA2, 0xA2, 'O'},  {0xA3, 0xA3, 'D'},  {0xA4, 0xA4, 'P'},  {0xA5, 0xA5, 0x92},
    {0xA6, 0xAB, '*'},  {0xAC, 0xAC, 'O'},  {0xAD, 0xAD, 'U'},  {0xAE, 0xB0, '*'},
    {0xB1, 0xB1, 'l'},  {0xB2, 0xB2, 'o'},  {0xB3, 0xB3, 'd'},  {0xB4, 0xB4, 'p'},
    {0xB5, 0xB5, 0x91}, {0xB6, 0xB8, '*'},  {0xB9, 0xB9, 0x9C}, {0xBA, 0xBA, 'd'},
    {0xBB, 0xBB, '*'},  {0xBC, 0xBC, 'o'},  {0xBD, 0xBD, 'u'},  {0xBE, 0xC4, '*'},
    {0xC5, 0xC5, 0xA8}, {0xC6, 0xC6, 0xAD}, {0xC7, 0xDF, '*'},  {0xE0, 0xFF, '*'},
};

TEST(AnselCharMapTest, EveryByteMatchesItsRange) {
  // The byte at which the next range must begin. A gap or an overlap stops the test at once, and
  // the final 256 shows that the last byte was reached too.
  int next = 0;
  for (const MapRange& range : kExpectedRanges) {
    ASSERT_EQ(range.first, next) << "the expected ranges must cover every byte once";
    for (int c = range.first; c <= range.last; ++c) {
      const int pc = range.pc < 0 ? c : range.pc;
      EXPECT_EQ(AnselCharMap[c], pc) << "ANSEL byte " << c;
      // Bytes from 0xE0 up are combining marks. Converted alone, one would be dropped and counted
      // as faulty instead of giving its map entry, so for these only the map is checked.
      if (c < 0xE0) {
        // Starting from -1, a conversion that never sets the count is caught.
        int faulty = -1;
        EXPECT_EQ(Convert(Bytes({c}), faulty), Bytes({pc})) << "ANSEL byte " << c;
        EXPECT_EQ(faulty, 0);
      }
    }
    next = range.last + 1;
  }
  EXPECT_EQ(next, 256);
}

struct Combination {
  int mark, base, pc;
};
// In search order.
constexpr Combination kExpectedCombinations[] = {
    {0xF0, 'C', 0x80}, {0xE8, 'u', 0x81},  {0xE2, 'e', 0x82},  {0xE3, 'a', 0x83},
    {0xE8, 'a', 0x84}, {0xE1, 'a', 0x85},  {0xEA, 'a', 0x86},  {0xF0, 'c', 0x87},
    {0xE3, 'e', 0x88}, {0xE8, 'e', 0x89},  {0xE1, 'e', 0x8A},  {0xE8, 0xB8, 0x8B},
    {0xE8, 'i', 0x8B}, {0xE3, 0xB8, 0x8C}, {0xE3, 'i', 0x8C},  {0xE1, 0xB8, 0x8D},
    {0xE1, 'i', 0x8D}, {0xE8, 'A', 0x8E},  {0xEA, 'A', 0x8F},  {0xE2, 'E', 0x90},
    {0xE3, 'o', 0x93}, {0xE8, 'o', 0x94},  {0xE1, 'o', 0x95},  {0xE3, 'u', 0x96},
    {0xE1, 'u', 0x97}, {0xE8, 'y', 0x98},  {0xE8, 'O', 0x99},  {0xE8, 'U', 0x9A},
    {0xE2, 'a', 0xA0}, {0xE2, 0xB8, 0xA1}, {0xE2, 'i', 0xA1},  {0xE2, 'o', 0xA2},
    {0xE2, 'u', 0xA3}, {0xE4, 'n', 0xA4},  {0xE4, 'N', 0xA5},
};

// Compares by position, so a row that has moved fails even when the set of combinations is the
// same. The size is asserted first because the loop indexes the expected rows by the size of the
// real table.
TEST(AnselCombinationsTest, RowsStandInSearchOrder) {
  ASSERT_EQ(std::size(kExpectedCombinations), AnselCombinations.size());
  for (size_t row = 0; row < AnselCombinations.size(); ++row) {
    const Combination& expected = kExpectedCombinations[row];
    EXPECT_EQ(AnselCombinations[row].mark, expected.mark) << "row " << row + 1;
    EXPECT_EQ(AnselCombinations[row].base, expected.base) << "row " << row + 1;
    EXPECT_EQ(AnselCombinations[row].pc, expected.pc) << "row " << row + 1;
  }
}

// Every mark before every byte: the pairs of the table give their letter, all others "*" and
// one faulty mark. Upper-case letters have only the pairs listed (no acute A, no ring O).
TEST(AnselToPcTest, EveryPairOfMarkAndByte) {
  std::map<std::pair<int, int>, int> letters;
  // Row order is lost in the map, which does no harm here because no pair of mark and base occurs
  // twice.
  for (const Combination& row : kExpectedCombinations) letters[{row.mark, row.base}] = row.pc;
  for (int mark = 0xE0; mark <= 0xFF; ++mark) {
    for (int base = 0; base <= 0xFF; ++base) {
      int faulty = -1;
      const std::string pc = Convert(Bytes({mark, base}), faulty);
      const auto found = letters.find({mark, base});
      if (found != letters.end()) {
        EXPECT_EQ(pc, Bytes({found->second})) << mark << " " << base;
        EXPECT_EQ(faulty, 0) << mark << " " << base;
      } else {
        // A single "*" stands for both bytes: a mark without a combination still uses up the byte
        // after it, even when that byte is itself a mark.
        EXPECT_EQ(pc, "*") << mark << " " << base;
        EXPECT_EQ(faulty, 1) << mark << " " << base;
      }
    }
  }
}

struct LineCase {
  const char* what;
  std::string ansel;
  std::string pc;
  int faulty;
};

// The count covers faulty marks only; unmapped bytes such as tab become "*" without adding to it.
// In the case with 0xE2 'z' 'x' 0xE3 'q' 0xE1, the first pair gives "*", x stays, the second pair
// gives "*" and the last mark is dropped, so the text is "*x*" and the count 3.
TEST(AnselToPcTest, Lines) {
  const LineCase cases[] = {
      {"acute inside a word", Bytes({'E', 0xE2, 'e'}), Bytes({'E', 0x82}), 0},
      {"Swedish letters", "S" + Bytes({0xE8, 'o', 'd', 'e', 'r', 0xEA, 'a', 's'}),
       Bytes({'S', 0x94, 'd', 'e', 'r', 0x86, 's'}), 0},
      {"capitals", Bytes({0xEA, 'A', 0xE8, 'A', 0xE8, 'O'}), Bytes({0x8F, 0x8E, 0x99}), 0},
      {"dotless i as base", Bytes({0xE8, 0xB8}), Bytes({0x8B}), 0},
      {"pair without a letter", Bytes({0xE2, 'z'}), "*", 1},
      {"no diaeresis on E", Bytes({0xE8, 'E', 'k'}), "*k", 1},
      {"mark at the end is dropped", Bytes({'a', 'b', 0xE8}), "ab", 1},
      {"only a mark", Bytes({0xE8}), "", 1},
      {"mark before a mark", Bytes({0xE2, 0xE8, 'a'}), "*a", 1},
      {"mark before a blank", Bytes({0xE8, ' ', 'a'}), "*a", 1},
      {"mark before a digit", Bytes({0xE8, '1'}), "*", 1},
      {"mark before a mapped byte", Bytes({0xE8, 0xA5}), "*", 1},
      {"two faulty marks", Bytes({0xE2, 'z', 'x', 0xE3, 'q', 0xE1}), "*x*", 3},
      {"tab and delete", Bytes({'a', 0x09, 'b', 0x7F}), "a*b*", 0},
      {"PC letters read as ANSEL", Bytes({0x86, 0x84, 0x94, 0x8F}), "****", 0},
      {"letters without a mark", Bytes({0xA5, 0xB9, 0xA1, 0xB5}), Bytes({0x92, 0x9C, 'L', 0x91}), 0},
      {"plain ASCII", "0 @I1@ INDI ~{|}", "0 @I1@ INDI ~{|}", 0},
      {"empty line", "", "", 0},
  };
  for (const LineCase& c : cases) {
    int faulty = -1;
    EXPECT_EQ(Convert(c.ansel, faulty), c.pc) << c.what;
    EXPECT_EQ(faulty, c.faulty) << c.what;
  }
}

TEST(AnselToPcTest, FullLineOfPairsEndingInAMark) {
  std::string line;
  while (line.size() + 2 <= 255) line += Bytes({0xE8, 'a'});
  // The loop stops at 254 bytes, which is 127 pairs, and this mark fills the line to 255. It has
  // no base after it, so it adds a fault but no character to the 127 letters.
  line += Bytes({0xEA});
  int faulty = -1;
  const std::string pc = Convert(line, faulty);
  EXPECT_EQ(pc, std::string(127, '\x84'));
  EXPECT_EQ(faulty, 1);
}

// The first call leaves the count at 1, so the 0 after the second shows that it is set afresh and
// not added to.
TEST(AnselToPcTest, FaultyCountStartsFromZeroOnEachCall) {
  int faulty = -1;
  Convert(Bytes({0xE2, 'z'}), faulty);
  EXPECT_EQ(Convert("ok", faulty), "ok");
  EXPECT_EQ(faulty, 0);
}

}  // namespace
}  // namespace morax
