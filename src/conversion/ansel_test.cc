/*
 * Holds the ANSEL conversion against expectations built apart from its own tables: hand-written
 * ranges for single bytes, and Unicode's marked letters put through UnicodeToCp437 for pairs. Two
 * tests compare AnselCharMap and AnselCombinations entry by entry; the line tests send bytes
 * through Convert and check both the text and the fault count. The count starts at -1, which no
 * conversion yields, so a call that left it unwritten would show. The tests share constant tables
 * only and can run in any order.
 */
#include "conversion/ansel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "text/cp437.h"

namespace morax {
namespace {

// Takes ints so that characters and codes above 0x7F mix in one list without narrowing; appending
// byte by byte also keeps a 0x00, which a C string would end at.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string text;
  for (int b : bytes) text.push_back(static_cast<char>(b));
  return text;
}

std::string Convert(const std::string& line, int& faulty) { return AnselToPc(line, faulty); }

// The character map as the ANSEL chart reads, range by range; a pc of -1 keeps the byte.
struct MapRange {
  // Both ends belong to the range, so a single byte has first equal to last.
  int first, last, pc;
};
// Rows must ascend without a gap, or the coverage check fails. The last row covers the marks: the
// map holds "*" for them, though AnselToPcInBlock looks up only bytes below 0xE0 there.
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
  int next = 0;
  for (const MapRange& range : kExpectedRanges) {
    // next is the first byte not yet covered: after 0x00 to 0x1F it is 0x20, where the second row
    // has to start.
    ASSERT_EQ(range.first, next) << "the expected ranges must cover every byte once";
    for (int c = range.first; c <= range.last; ++c) {
      const int pc = range.pc < 0 ? c : range.pc;
      EXPECT_EQ(AnselCharMap[c], pc) << "ANSEL byte " << c;
      // Marks are compared in the map only: a mark alone is dropped and counted, so its line would
      // come out empty instead of "*".
      if (c < 0xE0) {
        int faulty = -1;
        EXPECT_EQ(Convert(Bytes({c}), faulty), Bytes({pc})) << "ANSEL byte " << c;
        EXPECT_EQ(faulty, 0);
      }
    }
    next = range.last + 1;
  }
  // Catches a list that ends early, which the check inside the loop cannot see.
  EXPECT_EQ(next, 256);
}

// Unicode's precomposed letters of the Latin-1 range, mark by mark: bases[i] with the mark
// is letters[i]. The ANSEL codes of the marks are those of the ANSEL chart.
struct MarkedLetters {
  int ansel_mark;
  const char* bases;
  std::u32string letters;
};
// In the 0xE8 row, bases[8] is 'o' and letters[8] is U+00F6. Both strings of a row must be equally
// long: a missing letter makes at() throw. Capital Y is absent there because its letter, U+0178,
// lies outside Latin-1.
const MarkedLetters kMarkedLetters[] = {
    {0xE1, "AEIOUaeiou", U"\u00C0\u00C8\u00CC\u00D2\u00D9\u00E0\u00E8\u00EC\u00F2\u00F9"},
    {0xE2, "AEIOUYaeiouy",
     U"\u00C1\u00C9\u00CD\u00D3\u00DA\u00DD\u00E1\u00E9\u00ED\u00F3\u00FA\u00FD"},
    {0xE3, "AEIOUaeiou", U"\u00C2\u00CA\u00CE\u00D4\u00DB\u00E2\u00EA\u00EE\u00F4\u00FB"},
    {0xE4, "ANOano", U"\u00C3\u00D1\u00D5\u00E3\u00F1\u00F5"},
    {0xE8, "AEIOUaeiouy", U"\u00C4\u00CB\u00CF\u00D6\u00DC\u00E4\u00EB\u00EF\u00F6\u00FC\u00FF"},
    {0xEA, "Aa", U"\u00C5\u00E5"},
    {0xF0, "Cc", U"\u00C7\u00E7"},
};
// Without a mark this byte becomes "*", by the range 0xB6 to 0xB8 above; it gives a letter only as
// a base.
constexpr int kAnselDotlessI = 0xB8;

// {mark, base} -> PC letter: every marked letter that code page 437 can show. The dotless i
// takes a mark as the i does.
std::map<std::pair<int, int>, int> PairsWithAPcLetter() {
  std::map<std::pair<int, int>, int> pairs;
  for (const MarkedLetters& row : kMarkedLetters) {
    for (size_t i = 0; row.bases[i] != '\0'; ++i) {
      const int pc = UnicodeToCp437(row.letters.at(i));
      // A letter that the code page lacks gets no entry, and the pair is then expected to give "*"
      // and a fault.
      if (pc < 0) continue;
      pairs[{row.ansel_mark, row.bases[i]}] = pc;
      if (row.bases[i] == 'i') pairs[{row.ansel_mark, kAnselDotlessI}] = pc;
    }
  }
  return pairs;
}

TEST(AnselCombinationsTest, RowsAreTheLettersThatCodePage437Shows) {
  std::map<std::pair<int, int>, int> rows;
  for (const AnselCombination& row : AnselCombinations) {
    // emplace keeps the first row of a pair and reports a second one. Without this check a
    // duplicate would vanish in the map and the comparison below could still pass.
    const bool first = rows.emplace(std::pair<int, int>{row.mark, row.base}, row.pc).second;
    EXPECT_TRUE(first) << "mark " << int{row.mark} << " base " << int{row.base} << " twice";
  }
  EXPECT_EQ(rows, PairsWithAPcLetter());
}

// Every mark before every byte: a pair whose marked letter code page 437 shows gives that
// letter, all others "*" and one faulty mark (so no acute A, no ring O).
TEST(AnselToPcTest, EveryPairOfMarkAndByte) {
  const std::map<std::pair<int, int>, int> letters = PairsWithAPcLetter();
  // All 32 marks before all 256 bytes, 8192 pairs, marks as bases included.
  for (int mark = 0xE0; mark <= 0xFF; ++mark) {
    for (int base = 0; base <= 0xFF; ++base) {
      int faulty = -1;
      const std::string pc = Convert(Bytes({mark, base}), faulty);
      const auto found = letters.find({mark, base});
      if (found != letters.end()) {
        EXPECT_EQ(pc, Bytes({found->second})) << mark << " " << base;
        EXPECT_EQ(faulty, 0) << mark << " " << base;
      } else {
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

TEST(AnselToPcTest, Lines) {
  // In "mark before a mark", 0xE2 takes 0xE8 as its base, so the 'a' stays unmarked: "*a", one
  // fault. In "two faulty marks", two pairs without a letter and the dropped last mark add up to
  // 3. Single bytes without a PC form become "*" but are not counted.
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
      {"letters without a mark", Bytes({0xA5, 0xB9, 0xA1, 0xB5}),
       Bytes({0x92, 0x9C, 'L', 0x91}), 0},
      {"plain ASCII", "0 @I1@ INDI ~{|}", "0 @I1@ INDI ~{|}", 0},
      {"empty line", "", "", 0},
  };
  for (const LineCase& c : cases) {
    int faulty = -1;
    EXPECT_EQ(Convert(c.ansel, faulty), c.pc) << c.what;
    EXPECT_EQ(faulty, c.faulty) << c.what;
  }
}

// Printable runs are taken eight bytes at a time: every byte, and a pair, at every place of
// a longer line, the places next to each run of eight among them.
TEST(AnselToPcTest, EveryByteAtEveryPlaceOfALongerLine) {
  // 32 bytes, four whole runs of eight; with a pair put in, the line has 33.
  const std::string plain = "Olof Persson i Norrk ping socken";
  for (size_t at = 0; at < plain.size(); ++at) {
    for (int c = 0; c < kAnselFirstMark; ++c) {
      std::string line = plain;
      line[at] = static_cast<char>(c);
      std::string expected = plain;
      expected[at] = static_cast<char>(AnselCharMap[c]);
      int faulty = -1;
      ASSERT_EQ(Convert(line, faulty), expected) << "byte " << c << " at " << at;
      ASSERT_EQ(faulty, 0);
    }
    std::string line = plain;
    // Two bytes replace one and convert back to one, so the expected line keeps its length and
    // differs only at this place.
    line.replace(at, 1, Bytes({0xE8, 'o'}));
    std::string expected = plain;
    expected[at] = '\x94';
    int faulty = -1;
    EXPECT_EQ(Convert(line, faulty), expected) << "a pair at " << at;
    EXPECT_EQ(faulty, 0);
    // At 0 the line is the mark alone and the answer is empty.
    line = plain.substr(0, at) + Bytes({0xE8});
    EXPECT_EQ(Convert(line, faulty), plain.substr(0, at)) << "a mark at the end, at " << at;
    EXPECT_EQ(faulty, 1);
  }
}

TEST(AnselToPcTest, FullLineOfPairsEndingInAMark) {
  // The loop stops at 254 bytes, 127 pairs; the lone mark brings the line to 255 and is dropped,
  // which leaves 127 letters and one fault.
  std::string line;
  while (line.size() + 2 <= 255) line += Bytes({0xE8, 'a'});
  line += Bytes({0xEA});
  int faulty = -1;
  const std::string pc = Convert(line, faulty);
  EXPECT_EQ(pc, std::string(127, '\x84'));
  EXPECT_EQ(faulty, 1);
}

TEST(AnselToPcTest, FaultyCountStartsFromZeroOnEachCall) {
  // The first call leaves 1 here, so a count that was added to instead of set would not be 0 after
  // the second.
  int faulty = -1;
  Convert(Bytes({0xE2, 'z'}), faulty);
  EXPECT_EQ(Convert("ok", faulty), "ok");
  EXPECT_EQ(faulty, 0);
}

}  // namespace
}  // namespace morax
