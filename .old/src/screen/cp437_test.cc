/*
 * Checks the code page tables against known glyphs, then the round trip of the bytes, then whole
 * strings including malformed UTF-8.
 */
#include "screen/cp437.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace morax {
namespace {

TEST(Cp437Test, GlyphsOfKnownBytes) {
  struct Case {
    uint8_t byte;
    char32_t unicode;
  };
  const Case cases[] = {
      {0x86, U'å'}, {0x84, U'ä'}, {0x94, U'ö'}, {0x8F, U'Å'}, {0x8E, U'Ä'}, {0x99, U'Ö'},
      {0x81, U'ü'}, {0x82, U'é'}, {0xE1, U'ß'}, {0x9B, U'¢'}, {0xFF, 0x00A0},
      {0xC9, U'╔'}, {0xBB, U'╗'}, {0xC8, U'╚'}, {0xBC, U'╝'}, {0xCD, U'═'}, {0xBA, U'║'},
      {0xDA, U'┌'}, {0xBF, U'┐'}, {0xC0, U'└'}, {0xD9, U'┘'}, {0xC4, U'─'}, {0xB3, U'│'},
      {0xC5, U'┼'}, {0xCE, U'╬'}, {0xB0, U'░'}, {0xDB, U'█'}, {0xDF, U'▀'}, {0xFE, U'■'},
      {0x01, U'☺'}, {0x04, U'♦'}, {0x1B, U'←'}, {0x7F, U'⌂'}, {0x00, U' '},
      {0x20, U' '}, {0x41, U'A'}, {0x7E, U'~'},
  };
  for (const Case& c : cases) {
    // The byte is widened to int so that a failure prints its hex number, not a raw character.
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.unicode) << std::hex << int{c.byte};
  }
}

TEST(Cp437Test, EveryByteHasItsOwnCharacterAndComesBack) {
  std::set<char32_t> seen;
  // Byte 0 is left out because it shares the blank with 0x20 and so cannot come back as itself.
  for (int byte = 1; byte < 256; ++byte) {
    const char32_t unicode = Cp437ToUnicode(static_cast<uint8_t>(byte));
    // The insert reports false for a character already seen, which catches two bytes given the
    // same glyph.
    EXPECT_TRUE(seen.insert(unicode).second) << std::hex << byte;
    EXPECT_EQ(UnicodeToCp437(unicode), byte) << std::hex << byte;
    if (byte >= 0x20 && byte < 0x7F) {
      EXPECT_EQ(unicode, char32_t(byte));
    }
  }
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
}

TEST(Cp437Test, TextConversions) {
  EXPECT_EQ(Cp437ToUtf8("K\x94rfel \x86\xC9\xCD"), "K\xc3\xb6rfel \xc3\xa5\xe2\x95\x94\xe2\x95\x90");
  struct Case {
    std::string utf8, cp437;
  };
  // "a\xff" "b" is split because b would otherwise be read as a further hex digit of the escape.
  const Case cases[] = {
      {"ut.txt", "ut.txt"},
      {"\xc3\xa5\xc3\xa4\xc3\xb6.ged", "\x86\x84\x94.ged"},
      {"\xe2\x82\xac.ged", "?.ged"},      // no cell for €
      {"a\xff" "b", "a\xff" "b"},         // not UTF-8: the byte stays
      {"a\xc3", "a\xc3"},                 // broken off at the end
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.utf8;
}

}  // namespace
}  // namespace morax
