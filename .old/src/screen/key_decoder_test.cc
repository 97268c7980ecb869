#include "screen/key_decoder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace morax {
namespace {

// All the key codes the bytes give when nothing more comes after them.
std::vector<KeyCode> Keys(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes);
  std::vector<KeyCode> keys;
  InputEvent event;
  while (decoder.Next(true, &event)) {
    if (event.kind == InputEvent::Kind::kKey) keys.push_back(event.key);
  }
  return keys;
}

TEST(KeyDecoderTest, BytesToKeyCodes) {
  struct Case {
    std::string bytes;
    std::vector<KeyCode> keys;
  };
  const Case cases[] = {
      {"\x1b", {kKeyEsc}},
      {"\x1b\x1b", {kKeyEsc, kKeyEsc}},
      {"\x1bOP", {kKeyF1}},
      {"\x1b[11~", {kKeyF1}},
      {"\x1b[[A", {kKeyF1}},
      {"\x1b[1;3P", {kKeyAltF1}},
      {"\x1b[11;3~", {kKeyAltF1}},
      {"\x1b\x1bOP", {kKeyAltF1}},
      {"\x1b[1;9P", {kKeyAltF1}},        // Meta counts as Alt
      {"\x1b[1;2P", {0x5400}},           // Shift+F1
      {"\x1b[1;5P", {0x5E00}},           // Ctrl+F1
      {"\x1bOQ\x1b[13~\x1b[21~\x1b[24~", {0x3C00, 0x3D00, 0x4400, 0x8600}},
      {"\x1b" "8", {kKeyAlt8}},
      {"\x1b" "9", {kKeyAlt9}},
      {"\xb8", {kKeyAlt8}},              // the eight-bit meta forms
      {"\xb9", {kKeyAlt9}},
      {"\xc2\xb8\xc2\xb9", {kKeyAlt8, kKeyAlt9}},  // the same, sent in UTF-8
      {"\x1b" "a\x1bQ\x1b" "0", {0x1E00, 0x1000, 0x8100}},
      {"\x03", {kKeyCtrlBreak}},
      {"aA1 ", {0x1E61, 0x1E41, 0x0231, 0x3920}},
      {"\r\t\x7f\x08", {0x1C0D, 0x0F09, 0x0E08, 0x0E08}},
      {"\x01\x1a", {0x1E01, 0x2C1A}},   // Ctrl+A, Ctrl+Z
      {"\x1b[A\x1b[B\x1b[C\x1b[D\x1bOH\x1b[4~", {0x4800, 0x5000, 0x4D00, 0x4B00, 0x4700, 0x4F00}},
      {"\x1b[1;5D\x1b[3~\x1b[6;3~", {0x7300, 0x5300, 0xA100}},
      {"\xc3\xa5\xc3\xa4\xc3\xb6\xc3\x85", {0x1A86, 0x2884, 0x2794, 0x1A8F}},  // å ä ö Å in UTF-8
      {"\xc3\xa9", {0x0082}},            // é: a character without a Swedish key
      {"\xe2\x82\xac" "a", {0x1E61}},    // € has no cell: passed over
      {"\x1b[99~x", {0x2D78}},          // an unknown sequence is passed over
      {"\x1b[<0;10;5M\x1b[<0;10;5m" "b", {0x3062}},  // mouse reports are not keys
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Keys(c.bytes), c.keys) << testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoderTest, ASequenceWaitsForItsRestUnlessNothingMoreComes) {
  KeyDecoder decoder;
  InputEvent event;
  for (std::string_view part : {"\x1b", "[", "1", ";", "3"}) {
    decoder.Feed(part);
    EXPECT_FALSE(decoder.Next(false, &event)) << part;
  }
  decoder.Feed("P");
  ASSERT_TRUE(decoder.Next(false, &event));
  EXPECT_EQ(event.key, kKeyAltF1);

  decoder.Feed("\xc3");  // the first half of å
  EXPECT_FALSE(decoder.Next(false, &event));
  decoder.Feed("\xa5");
  ASSERT_TRUE(decoder.Next(false, &event));
  EXPECT_EQ(event.key, 0x1A86);

  decoder.Feed("\x1b");  // Esc typed alone: told apart only when nothing follows
  EXPECT_FALSE(decoder.Next(false, &event));
  ASSERT_TRUE(decoder.Next(true, &event));
  EXPECT_EQ(event.key, kKeyEsc);
  EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoderTest, MouseReports) {
  struct Case {
    std::string bytes;
    int button, column, row;
    bool release, motion;
  };
  const Case cases[] = {
      {"\x1b[<0;41;13M", 0, 41, 13, false, false},
      {"\x1b[<2;1;1M", 2, 1, 1, false, false},
      {"\x1b[<0;80;25m", 0, 80, 25, true, false},
      {"\x1b[<35;7;3M", 3, 7, 3, false, true},   // motion without a button
      {"\x1b[<32;7;3M", 0, 7, 3, false, true},   // motion with the left button held
      {"\x1b[<64;7;3M", 64, 7, 3, false, false}, // wheel
  };
  for (const Case& c : cases) {
    InputEvent event;
    size_t used = 0;
    ASSERT_EQ(DecodeInput(c.bytes, false, &event, &used), DecodeResult::kEvent) << c.bytes;
    EXPECT_EQ(used, c.bytes.size());
    ASSERT_EQ(event.kind, InputEvent::Kind::kMouse);
    EXPECT_EQ(event.mouse.button, c.button) << c.bytes;
    EXPECT_EQ(event.mouse.column, c.column) << c.bytes;
    EXPECT_EQ(event.mouse.row, c.row) << c.bytes;
    EXPECT_EQ(event.mouse.release, c.release) << c.bytes;
    EXPECT_EQ(event.mouse.motion, c.motion) << c.bytes;
  }
}

}  // namespace
}  // namespace morax
