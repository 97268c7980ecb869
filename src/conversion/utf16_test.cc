/*
 * Checks how UTF-16 is recognised, decoded to UTF-8 and mapped back to file offsets. The first two
 * tests run tables of short byte strings, and the last decodes a file built in memory and
 * questions Utf16Places about it in rising order, since its position only moves forward. Inputs
 * with zero bytes carry the s suffix, because a plain literal would end at the first zero.
 */
#include "conversion/utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace morax {
namespace {

using namespace std::string_literals;

TEST(Utf16Test, DetectedByMarkOrByTheFirstLevel) {
  struct Case {
    std::string first;
    Utf16Order order;
  };
  // Literals are split where the next character would extend an escape: "\xfe0" is one hex escape
  // and "\00" one octal.
  const Case cases[] = {
      {"\xff\xfe" "0\0"s, Utf16Order::kLittleEndian},
      {"\xfe\xff\0" "0"s, Utf16Order::kBigEndian},
      {"0\0 \0"s, Utf16Order::kLittleEndian},
      {"\0" "0\0 "s, Utf16Order::kBigEndian},
      {"0 HEAD", Utf16Order::kNotUtf16},
      {"\xef\xbb\xbf" "0", Utf16Order::kNotUtf16},
      {"\xff", Utf16Order::kNotUtf16},
      {"", Utf16Order::kNotUtf16},
      {"1\0"s, Utf16Order::kNotUtf16},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectUtf16(c.first), c.order) << c.first;
}

TEST(Utf16Test, DecodedToUtf8BehindAByteOrderMark) {
  const std::string mark = "\xef\xbb\xbf";
  const std::string replacement = "\xef\xbf\xbd";
  struct Case {
    const char* name;
    std::string file;
    Utf16Order order;
    std::string utf8;
  };
  // In the surrogate pair row the units are D83D and DE00, giving 0x10000 + (0x3D << 10) + 0x200 =
  // 0x1F600.
  const Case cases[] = {
      {"LE with mark", "\xff\xfe" "0\0 \0\xe5\0\r\0\n\0"s, Utf16Order::kLittleEndian,
       mark + "0 \u00e5\r\n"},
      {"BE with mark", "\xfe\xff\0" "0\0 \0\xe5\x20\xac"s, Utf16Order::kBigEndian,
       mark + "0 \u00e5\u20ac"},
      {"LE without mark", "0\0A\0"s, Utf16Order::kLittleEndian, mark + "0A"},
      {"surrogate pair", "\x3d\xd8\x00\xde"s, Utf16Order::kLittleEndian, mark + "\U0001F600"},
      {"lone high surrogate", "\x3d\xd8" "A\0"s, Utf16Order::kLittleEndian,
       mark + replacement + "A"},
      {"lone low surrogate", "\x00\xde" "A\0"s, Utf16Order::kLittleEndian,
       mark + replacement + "A"},
      {"high surrogate at the end", "A\0\x3d\xd8"s, Utf16Order::kLittleEndian,
       mark + "A" + replacement},
      {"odd last byte", "\0" "0\0"s, Utf16Order::kBigEndian, mark + "0" + replacement},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf16(c.file, c.order), c.utf8) << c.name;
}

// The line ends of the decoded text map back to the file's own bytes, the mark included.
TEST(Utf16Test, PlacesMapBackToTheFile) {
  for (bool has_mark : {true, false}) {
    std::string file = has_mark ? "\xff\xfe"s : ""s;
    // "0 å\r\n", then a character past U+FFFF and "\n", then an odd byte.
    file += "0\0 \0\xe5\0\r\0\n\0"s;
    const int64_t first_line_end = static_cast<int64_t>(file.size());
    file += "\x3d\xd8\x00\xde\n\0"s;
    const int64_t second_line_end = static_cast<int64_t>(file.size());
    file += "x";
    // Must outlive places, which keeps only a view of it.
    const std::string decoded = DecodeUtf16(file, Utf16Order::kLittleEndian);
    Utf16Places places;
    places.Start(decoded, static_cast<int64_t>(file.size()), has_mark);
    EXPECT_EQ(places.FileOffset(3), has_mark ? 2 : 0);
    EXPECT_EQ(places.FileOffset(decoded.find('\n') + 1), first_line_end);
    // Without a mark, the pair adds 4 file bytes and "\n" 2, so 10 becomes 16.
    EXPECT_EQ(places.FileOffset(decoded.rfind('\n') + 1), second_line_end);
    // Walking over the odd byte's replacement would add 2, one past the file's end.
    EXPECT_EQ(places.FileOffset(decoded.size()), static_cast<int64_t>(file.size()));
  }
}

}  // namespace
}  // namespace morax
