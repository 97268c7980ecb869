#include "conversion/unicode_to_pc.h"

#include <gtest/gtest.h>

#include <string>

#include "conversion/unicode_tables.h"

namespace morax {
namespace {

struct Case {
  const char* input;
  std::string pc;
  bool bad_encoding = false;
  bool unmapped = false;
};

void ExpectUtf8(const Case& c, bool cut_short = false) {
  std::string pc;
  UnicodeFaults faults;
  Utf8ToPc(c.input, cut_short, pc, faults);
  EXPECT_EQ(pc, c.pc) << "input " << c.input;
  EXPECT_EQ(faults.bad_encoding, c.bad_encoding) << "input " << c.input;
  EXPECT_EQ(faults.unmapped, c.unmapped) << "input " << c.input;
}

TEST(Utf8ToPcTest, LettersOfTheCodePage) {
  const Case cases[] = {
      {"0 @I1@ INDI", "0 @I1@ INDI"},
      {"tab\there", "tab\there"},
      {"S\u00f8rensen", "S\x94rensen"},  // near form
      {"T\u00e5rnby", "T\x86rnby"},
      {"\u00c5\u00c4\u00d6\u00e5\u00e4\u00f6", "\x8f\x8e\x99\x86\x84\x94"},
      {"\u00df\u00a0", "\xe1\xff"},
      {"\u2126", "\xea"},  // ohm sign: its decomposition is the Greek capital omega
  };
  for (const Case& c : cases) ExpectUtf8(c);
}

// Every byte of the upper half comes back from its own character.
TEST(Utf8ToPcTest, EveryUpperHalfByteComesBackFromItsCharacter) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char32_t c = kCp437UpperHalf[b - 0x80];
    std::string utf8;
    if (c < 0x800) {
      utf8 = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      utf8 = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))};
    }
    ExpectUtf8({utf8.c_str(), std::string(1, static_cast<char>(b))});
  }
}

TEST(Utf8ToPcTest, CombiningMarks) {
  const Case cases[] = {
      {"e\u0301", "\x82"},
      {"A\u030aland", "\x8f" "land"},
      {"u\u0308\u0304", "\x81"},   // composes to u with diaeresis and macron, then as that
      {"S\u0326", "S"},            // composes to S with comma below, which has no PC byte
      {"\u0301abc", "abc"},        // nothing to sit on
      {"q\u0301", "q"},            // no such composition
      {"\xc3\xcc\x81", "?", true}, // after a replacement
      {"e\u0301\u0301", "\x82"},   // the second one no longer composes
  };
  for (const Case& c : cases) ExpectUtf8(c);
}

TEST(Utf8ToPcTest, NearFormsAndDecompositions) {
  const Case cases[] = {
      {"\u0141\u00f3d\u017a", "L\xa2" "dz"},
      {"\u00cele-de-France", "Ile-de-France"},
      {"\u01d6", "\x81"},
      {"\u0218tefan", "Stefan"},
      {"\u00de\u00f3rr \u00fe", "Th\xa2rr th"},
      {"\u0152uvre \u0153", "OEuvre oe"},
      {"\u00d0\u00f0\u0110\u0111\u0126\u0127\u0131", "DdDdHhi"},
      {"\u2018a\u2019 \u201cb\u201d \u201ec\u201f \u2032\u2033", "'a' \"b\" \"c\" '\""},
      {"1\u20132\u20143\u2212 \u2010\u2011\u2012\u2015", "1-2-3- ----"},
      {"Och s\u00e5 vidare\u2026 \u2020 1850", "Och s\x86 vidare... + 1850"},
      {"a\ufeffb", "ab"},
  };
  for (const Case& c : cases) ExpectUtf8(c);
}

TEST(Utf8ToPcTest, CharactersWithoutPcFormBecomeQuestionMarks) {
  const Case cases[] = {
      {"\u20ac 5", "? 5", false, true},
      {"\U0001F600", "?", false, true},
      {"\xc2\x85", "?", false, true},  // a C1 control
      {"\u0416", "?", false, true},
  };
  for (const Case& c : cases) ExpectUtf8(c);
}

// Each maximal ill-formed subpart is one replacement; the byte that ends it starts anew.
TEST(Utf8ToPcTest, IllFormedSequences) {
  const Case cases[] = {
      {"\xc3\x28", "?(", true},
      {"\xc0\xaf", "??", true},                   // overlong lead bytes never begin a sequence
      {"\xe0\x80\xaf", "???", true},              // overlong three-byte form
      {"\xed\xa0\x80", "???", true},              // a surrogate
      {"\xf4\x90\x80\x80", "????", true},         // past U+10FFFF
      {"\xf5\x80", "??", true},
      {"\xe2\x82x", "?x", true},                  // truncated, one replacement for both bytes
      {"\xf0\x9f\x98", "?", true},                // truncated at the end of a whole line
      {"\x80\xbf", "??", true},                   // lone continuations
      {"\xef\xbf\xbd", "?", true},                // a replacement already in the file
      {"\xc3\x28\u20ac", "?(?", true, true},
  };
  for (const Case& c : cases) ExpectUtf8(c);
}

TEST(Utf8ToPcTest, SequenceCutOffByTheLineCutIsDropped) {
  const Case cases[] = {
      {"ab\xe2\x82", "ab"},
      {"ab\xf0\x9f\x98", "ab"},
      {"ab\xc3", "ab"},
      {"\xc3\x28" "ab\xc3", "?(ab", true},  // only the end is the cut's doing
      {"ab\xff", "ab?", true},              // not a sequence the cut broke off
  };
  for (const Case& c : cases) ExpectUtf8(c, true);
}

TEST(Windows1252ToPcTest, Bytes) {
  const Case cases[] = {
      {"S\xf8rensen i T\xe5rnby", "S\x94rensen i T\x86rnby"},
      {"\xc5\xc4\xd6\xe9\xcc", "\x8f\x8e\x99\x82I"},
      {"\x85 \x8c \x8a \x9f \x83 \x96 \x93x\x94", "... OE S Y \x9f - \"x\""},
      {"\x80", "?", false, true},
      {"\xa0\xdf", "\xff\xe1"},
  };
  for (const Case& c : cases) {
    std::string pc;
    UnicodeFaults faults;
    Windows1252ToPc(c.input, pc, faults);
    EXPECT_EQ(pc, c.pc) << "input " << c.input;
    EXPECT_EQ(faults.bad_encoding, c.bad_encoding);
    EXPECT_EQ(faults.unmapped, c.unmapped);
  }
}

TEST(Windows1252ToPcTest, UndefinedBytesAreEncodingFaults) {
  for (char b : {'\x81', '\x8d', '\x8f', '\x90', '\x9d'}) {
    std::string pc;
    UnicodeFaults faults;
    Windows1252ToPc(std::string("a") + b, pc, faults);
    EXPECT_EQ(pc, "a?");
    EXPECT_TRUE(faults.bad_encoding);
    EXPECT_FALSE(faults.unmapped);
  }
}

TEST(Windows1252ToPcTest, LongerResultIsCutTo255Bytes) {
  std::string pc;
  UnicodeFaults faults;
  Windows1252ToPc(std::string(200, '\xde'), pc, faults);  // each one is "Th"
  ASSERT_EQ(pc.size(), 255u);
  EXPECT_EQ(pc.substr(250), "ThThT");
  Windows1252ToPc(std::string(255, '\x85'), pc, faults);
  EXPECT_EQ(pc, std::string(255, '.'));
}

}  // namespace
}  // namespace morax
