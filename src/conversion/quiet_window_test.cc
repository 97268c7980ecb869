// The classification of one window of 64 bytes into the masks the quiet-line count decides
// by: what each byte is marked, what bytes out of view do not change, and the same masks from
// every form of the classification.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conversion/ansel.h"
#include "conversion/char_set.h"
#include "conversion/quiet_lines.h"

namespace morax {
namespace {

// A window of 'x' with text put at bit 5 of it, text_before right before, and room for the
// bytes in view around the window.
struct PlacedWindow {
  static constexpr size_t kBefore = 2;
  std::string bytes;
  PlacedWindow(const std::string& text_before, const std::string& text, size_t at = 5)
      : bytes(kBefore + 64 + 1, 'x') {
    bytes.replace(kBefore + at - text_before.size(), text_before.size(), text_before);
    bytes.replace(kBefore + at, text.size(), text);
    bytes.resize(kBefore + 64 + 1);
  }
  const uint8_t* window() const { return reinterpret_cast<const uint8_t*>(bytes.data()) + kBefore; }
};

struct ByteCase {
  std::string before;  // the bytes right before the one looked at
  std::string bytes;   // the one looked at first, at bit 5 of a window of 'x'
  CharSet char_set;
  int16_t record_level;
  // What bit 5 is in each mask.
  bool line_end, line_start, at, opening_at, stop;
};

uint64_t BitIf(bool set, size_t at = 5) { return set ? uint64_t{1} << at : 0; }

QuietWindowMasks ClassifiedBytewise(const PlacedWindow& placed, CharSet char_set,
                                    int16_t record_level, QuietWindowView view = {}) {
  QuietWindowMasks masks;
  ClassifyQuietWindow(placed.window(), view, char_set, record_level, WindowLanes::kBytes, masks);
  return masks;
}

// The byte-at-a-time form is the one the others are held to, so it is held to what each
// byte is first.
TEST(QuietLinesTest, ClassificationMarksWhatEachByteIs) {
  const CharSet pc = CharSet::kIbmPc;
  const ByteCase cases[] = {
      {"", "\r", pc, 0, true, false, false, false, false},
      {"", "\n", pc, 0, true, false, false, false, false},
      {"\n", "\r", pc, 0, false, false, false, false, false},  // the partner
      {"\r", "\n", pc, 0, false, false, false, false, false},
      {"\r", "\r", pc, 0, false, true, false, false, true},  // an empty line
      {"\n", "\n", pc, 0, false, true, false, false, true},
      {"\r\n", "\r", pc, 0, false, true, false, false, true},
      {"\n\r", "\n", pc, 0, false, true, false, false, true},
      {"\r\n", "1 ", pc, 0, false, true, false, false, false},
      {"\n", "9 ", pc, 0, false, true, false, false, false},
      {"\r", "1 ", pc, 0, false, true, false, false, false},
      {"\n", "0 ", pc, 0, false, true, false, false, true},  // not deeper
      {"\n", "1x", pc, 0, false, true, false, false, true},  // no blank after the level
      {"\n", "12 ", pc, 0, false, true, false, false, true},
      {"\n", ": ", pc, 0, false, true, false, false, true},
      {"\n", "x", pc, 0, false, true, false, false, true},
      {"\n", "3 ", pc, 3, false, true, false, false, true},
      {"\n", "4 ", pc, 3, false, true, false, false, false},
      {"\n", "9 ", pc, 8, false, true, false, false, false},
      {"", "1 ", pc, 0, false, false, false, false, false},  // not after a line end
      {" ", "@", pc, 0, false, false, true, true, false},
      {"x", "@", pc, 0, false, false, true, false, false},
      {"@", "@", pc, 0, false, false, true, false, false},
      {"", " ", pc, 0, false, false, false, false, false},
      {"", std::string(1, '\0'), pc, 0, false, false, false, false, true},
      {"", "\t", pc, 0, false, false, false, false, true},
      {"", "\x1A", pc, 0, false, false, false, false, true},
      {"", "\x1F", pc, 0, false, false, false, false, true},
      {"", "\x7F", pc, 0, false, false, false, false, false},
      {"", "\x84", pc, 0, false, false, false, false, false},
      {"", "\xFF", pc, 0, false, false, false, false, false},
      {"", "\x84", CharSet::kUtf8, 0, false, false, false, false, true},
      {"", "\xC3", CharSet::kAnsi, 0, false, false, false, false, true},
      {"", "\xB1", CharSet::kAnsel, 0, false, false, false, false, false},
      {"", "\xE8" "a", CharSet::kAnsel, 0, false, false, false, false, false},
      {"", "\xE8" "z", CharSet::kAnsel, 0, false, false, false, false, true},
      {"", "\xE8\xE8" "a", CharSet::kAnsel, 0, false, false, false, false, true},
      {"", "\xE8" "a", pc, 0, false, false, false, false, false},
  };
  for (const ByteCase& c : cases) {
    const PlacedWindow placed(c.before, c.bytes);
    const QuietWindowMasks masks = ClassifiedBytewise(placed, c.char_set, c.record_level);
    const uint64_t bit = uint64_t{1} << 5;
    EXPECT_EQ(masks.line_ends & bit, BitIf(c.line_end)) << c.before << "|" << c.bytes;
    EXPECT_EQ(masks.line_starts & bit, BitIf(c.line_start)) << c.before << "|" << c.bytes;
    EXPECT_EQ(masks.ats & bit, BitIf(c.at)) << c.before << "|" << c.bytes;
    EXPECT_EQ(masks.opening_ats & bit, BitIf(c.opening_at)) << c.before << "|" << c.bytes;
    EXPECT_EQ(masks.stops & bit, BitIf(c.stop)) << c.before << "|" << c.bytes;
  }
}

// What lies out of view is taken as no line end, blank or level; the first byte of the bytes
// begins a line, and a mark last in them has no partner.
TEST(QuietLinesTest, ClassificationTakesNothingFromBytesOutOfView) {
  const QuietWindowView nothing_before{false, true};
  const QuietWindowView nothing_after{true, false};
  const struct {
    std::string text;
    size_t at;
    CharSet char_set;
    QuietWindowView view;
    uint64_t stops;
  } cases[] = {
      {"1 ", 0, CharSet::kIbmPc, nothing_before, 0},
      {"0 ", 0, CharSet::kIbmPc, nothing_before, BitIf(true, 0)},
      {"\r1 ", 0, CharSet::kIbmPc, nothing_before, BitIf(true, 0)},  // an empty line
      {"0 ", 0, CharSet::kIbmPc, {}, 0},  // after the blank in view: not a line start
      {"\n1", 62, CharSet::kIbmPc, nothing_after, BitIf(true, 63)},  // its blank out of view
      {"\n1", 62, CharSet::kIbmPc, {}, 0},
      {"\xE8", 63, CharSet::kAnsel, nothing_after, BitIf(true, 63)},  // its letter out of view
      {"\xE8", 63, CharSet::kAnsel, {}, 0},
  };
  for (const auto& c : cases) {
    PlacedWindow placed("", c.text, c.at);
    // Bytes out of view that would count if they were looked at.
    placed.bytes[0] = '\r';
    placed.bytes[1] = ' ';
    placed.bytes.back() = c.char_set == CharSet::kAnsel ? 'a' : ' ';
    const QuietWindowMasks masks = ClassifiedBytewise(placed, c.char_set, 0, c.view);
    EXPECT_EQ(masks.stops, c.stops) << c.text << " at " << c.at;
    EXPECT_EQ(masks.line_starts & 1, 0u) << c.text;
    EXPECT_EQ(masks.opening_ats & 1, 0u) << c.text;
  }
}

bool SameMasks(const QuietWindowMasks& a, const QuietWindowMasks& b) {
  return a.line_ends == b.line_ends && a.line_starts == b.line_starts && a.ats == b.ats &&
         a.opening_ats == b.opening_ats && a.stops == b.stops;
}

// Every wider form that the processor has gives the masks of the byte-at-a-time form, for
// windows of the bytes that the count tells apart, in every place of the window, with and
// without the bytes around it in view.
TEST(QuietLinesTest, EveryFormOfTheClassificationGivesTheSameMasks) {
  const char kPalette[] =
      "\r\n\r\n @@019:Aaoz\0\t\x1A\x1F\x7F\x80\x84\xB1\xC3\xDF\xE0\xE8\xEA\xFF";
  const std::string palette(kPalette, sizeof kPalette - 1);
  const std::string lines = "0 @I1@ NOTE\r\n1 NAME G\xE8oran /Berg/\r\n2 PLAC \xB1od\xE8z\n\r"
                            "3 NOTE a@b @c\r\r1\tX\x1A 12 X\xC3\xB6\xFF\xE8\n\n\r\n\r"
                            "1 @X@\r\n\r2 \xEA" "a\r\n";
  std::mt19937 random(64);
  std::vector<std::string> windows;  // each with two bytes before it and one after
  for (size_t at = 0; at + 67 <= lines.size(); ++at) windows.push_back(lines.substr(at, 67));
  for (int round = 0; round < 300; ++round) {
    std::string window;
    for (int i = 0; i < 67; ++i) window += palette[random() % palette.size()];
    windows.push_back(window);
  }
  const WindowLanes wider[] = {WindowLanes::k16, WindowLanes::k32};
  const QuietWindowView views[] = {{true, true}, {false, true}, {true, false}, {false, false}};
  for (const std::string& window : windows) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(window.data()) + 2;
    for (CharSet char_set : {CharSet::kIbmPc, CharSet::kAnsel, CharSet::kAnsi, CharSet::kUtf8}) {
      for (int16_t level = 0; level <= 8; ++level) {
        for (const QuietWindowView view : views) {
          QuietWindowMasks expected;
          ClassifyQuietWindow(bytes, view, char_set, level, WindowLanes::kBytes, expected);
          for (WindowLanes lanes : wider) {
            if (!ProcessorHasLanes(lanes)) continue;
            QuietWindowMasks masks;
            ClassifyQuietWindow(bytes, view, char_set, level, lanes, masks);
            EXPECT_TRUE(SameMasks(masks, expected))
                << static_cast<int>(lanes) << " " << static_cast<int>(char_set) << " " << level
                << " " << view.before << view.after;
          }
        }
      }
    }
  }
}

// Every ANSEL mark followed by every byte, in every place of the window (across the middle
// of it and its end too), is told alike by every form: the wide ones tell some pairs in their
// lanes.
TEST(QuietLinesTest, EveryFormTellsEveryPairOfAMarkAndTheByteAfterItAlike) {
  const WindowLanes wider[] = {WindowLanes::k16, WindowLanes::k32};
  size_t at = 0;
  for (int mark = kAnselFirstMark; mark <= 0xFF; ++mark) {
    for (int after = 0; after <= 0xFF; ++after) {
      at = (at + 1) % 64;
      const PlacedWindow placed(
          "", std::string{static_cast<char>(mark), static_cast<char>(after)}, at);
      QuietWindowMasks expected;
      ClassifyQuietWindow(placed.window(), {}, CharSet::kAnsel, 0, WindowLanes::kBytes,
                          expected);
      const bool combines = after < kAnselFirstMark &&
                            AnselPairCombines(static_cast<uint8_t>(mark),
                                              static_cast<uint8_t>(after));
      ASSERT_EQ((expected.stops >> at) & 1, combines ? 0u : 1u) << mark << " " << after;
      for (WindowLanes lanes : wider) {
        if (!ProcessorHasLanes(lanes)) continue;
        QuietWindowMasks masks;
        ClassifyQuietWindow(placed.window(), {}, CharSet::kAnsel, 0, lanes, masks);
        ASSERT_TRUE(SameMasks(masks, expected))
            << static_cast<int>(lanes) << " " << mark << " " << after << " at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace morax
