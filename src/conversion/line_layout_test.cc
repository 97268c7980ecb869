#include "conversion/line_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "conversion/reader_test_support.h"

namespace morax {
namespace {

struct LayoutCase {
  std::string raw;
  int16_t level;
  std::string xref_id;
  std::string tag;
  std::string rest;  // "-" for none
  std::string pointer;
  std::string fault;
};

std::string Range(std::string_view raw, uint32_t begin, uint32_t end) {
  return std::string(raw.substr(begin, end - begin));
}

// The cases put the places the searches stop at on both sides of the block's last byte and
// its first byte past: a search that trusts the masks too far, or a mask that holds a byte
// past the line, moves a field.
std::vector<LayoutCase> Cases() {
  const std::string a30(30, 'a');
  const std::string a28(28, 'a');
  const std::string a40(40, 'a');
  return {
      {"0 @I1@ NOTE", 0, "I1", "NOTE", "-", "", ""},
      {"1 HUSB @I1@", 1, "", "HUSB", "@I1@", "I1", ""},
      {"1 NOTE @N1@ more", 1, "", "NOTE", "@N1@ more", "N1", ""},
      {"0   @I1@   INDI", 0, "I1", "INDI", "-", "", ""},
      {"0 @I1 INDI", 0, "", "", "-", "", kNoClosingDefinition},
      {"1 FAMC @F1", 1, "", "FAMC", "@F1", "", kNoClosingReference},
      {"1 NOTE @", 1, "", "NOTE", "@", "", kNoClosingReference},
      {"1 NAME ", 1, "", "NAME", "", "", ""},
      {"0", 0, "", "", "-", "", kNotNumeric},
      {"", 0, "", "", "-", "", kNotNumeric},
      {"12 X", 12, "", "X", "-", "", ""},
      {"x HEAD", 0, "", "", "-", "", kNotNumeric},
      // Lines that end where a tag or a value would begin, and a value with blanks at its end.
      {"1 ", 1, "", "", "-", "", ""},
      {"1 @", 1, "", "", "-", "", kNoClosingDefinition},
      {"1 NAME a b  ", 1, "", "NAME", "a b  ", "", ""},
      // The tag ends at byte 31, 32 and 33 of a line of 32 bytes and more.
      {"1 " + a30, 1, "", a30, "-", "", ""},
      {"1 " + a30 + " v", 1, "", a30, "v", "", ""},
      {"1 " + a30 + "b v", 1, "", a30 + "b", "v", "", ""},
      {"1 " + a40 + " v", 1, "", a40, "v", "", ""},
      // Blanks that run over byte 32.
      {"1 " + a28 + "      TAG v", 1, "", a28, "     TAG v", "", ""},
      {"1" + std::string(40, ' ') + "TAG", 1, "", "TAG", "-", "", ""},
      // Ids that close before, at and after byte 32, or not at all.
      {"0 @" + a28 + "@ INDI", 0, a28, "INDI", "-", "", ""},
      {"0 @" + a28 + "b@ INDI", 0, a28 + "b", "INDI", "-", "", ""},
      {"0 @" + a40 + "@ INDI", 0, a40, "INDI", "-", "", ""},
      {"0 @" + a40 + " INDI", 0, "", "", "-", "", kNoClosingDefinition},
      {"1 NOTE @" + a40 + "@", 1, "", "NOTE", "@" + a40 + "@", a40, ""},
      {"1 NOTE @" + a40, 1, "", "NOTE", "@" + a40, "", kNoClosingReference},
      {"1 " + a30 + " @", 1, "", a30, "@", "", kNoClosingReference},
      {"1 " + a30 + " @x@", 1, "", a30, "@x@", "x", ""},
      // Values that a trim shortens or empties, on both sides of the block's end.
      {"1 NAME   Anna  Berg  ", 1, "", "NAME", "  Anna  Berg  ", "", ""},
      {"1 NAME    ", 1, "", "NAME", "   ", "", ""},
      {"1 NAME \t x\t", 1, "", "NAME", "\t x\t", "", ""},
      {"1 NOTE " + a28 + "   ", 1, "", "NOTE", a28 + "   ", "", ""},
      {"1 FAMS @F1@  ", 1, "", "FAMS", "@F1@  ", "F1", ""},
      {"1 FAMS  @F1@", 1, "", "FAMS", " @F1@", "", ""},
      // Lines that end in the second block of bytes, up to its last place.
      {"1 PLAC " + a40 + " x" + std::string(14, ' '), 1, "", "PLAC",
       a40 + " x" + std::string(14, ' '), "", ""},
      {"0 @" + a40 + "@ " + std::string(17, 'b'), 0, a40, std::string(17, 'b'), "-", "", ""},
      {"1 NOTE @" + a40 + "@ more words", 1, "", "NOTE", "@" + a40 + "@ more words", a40, ""},
      {"1 NOTE @" + a40 + " more words", 1, "", "NOTE", "@" + a40 + " more words", "",
       kNoClosingReference},
  };
}

bool IsTrimmed(char c) { return static_cast<uint8_t>(c) <= 32; }

// The rest without the codes 0 to 32 at its ends.
std::string Trimmed(std::string rest) {
  while (!rest.empty() && IsTrimmed(rest.back())) rest.pop_back();
  size_t first = 0;
  while (first < rest.size() && IsTrimmed(rest[first])) ++first;
  return rest.substr(first);
}

void ExpectLayout(const LayoutCase& c, const LineLayout& layout, std::string_view form) {
  EXPECT_EQ(layout.level, c.level) << form << ": " << c.raw;
  EXPECT_EQ(Range(c.raw, layout.xref_begin, layout.xref_end), c.xref_id) << form << ": " << c.raw;
  EXPECT_EQ(Range(c.raw, layout.tag_begin, layout.tag_end), c.tag) << form << ": " << c.raw;
  EXPECT_EQ(layout.rest == 0 ? "-" : c.raw.substr(layout.rest), c.rest) << form << ": " << c.raw;
  EXPECT_EQ(Range(c.raw, layout.pointer_begin, layout.pointer_end), c.pointer)
      << form << ": " << c.raw;
  EXPECT_EQ(layout.fault, c.fault) << form << ": " << c.raw;
  EXPECT_EQ(Range(c.raw, layout.value_begin, layout.value_end),
            c.rest == "-" ? "" : Trimmed(c.rest))
      << form << ": " << c.raw;
}

bool HasControlByte(const std::string& raw) {
  for (char c : raw) {
    if (static_cast<uint8_t>(c) < 0x20) return true;
  }
  return false;
}

TEST(LineLayoutTest, EveryFormFindsTheFieldsWhateverFollowsTheLine) {
  for (const LayoutCase& c : Cases()) {
    LineLayout bytewise;
    ScanLineBytewise(c.raw, bytewise);
    ExpectLayout(c, bytewise, "byte-wise");
    // Bytes past the line that a search would stop at, were they counted.
    for (const char after : {' ', '@', 'x'}) {
      std::string room = c.raw + std::string(kLineScanBlock, after);
      LineLayout block;
      ScanLine({room.data(), c.raw.size()}, room.size(), block);
      ExpectLayout(c, block, std::string("block, then ") + after);
      EXPECT_TRUE(block == bytewise) << c.raw;
      // The reader's form, from the classes of a block it found the line in.
      if (c.raw.size() < 2 * kLineBlockBytes && !HasControlByte(c.raw)) {
        ForEachLineLanes([&](auto lanes, const char* lanes_form) {
          using Lanes = decltype(lanes);
          const auto* bytes = reinterpret_cast<const uint8_t*>(room.data());
          LineBlock classes = Lanes::Classify(bytes);
          if (c.raw.size() >= kLineBlockBytes) {
            classes = ClassifyTwoLineBlocks<Lanes>(bytes, classes);
          }
          LineLayout in_block;
          ScanLineInBlock<Lanes>({room.data(), c.raw.size()}, classes, in_block);
          ExpectLayout(c, in_block, std::string("in block by ") + lanes_form + ", then " + after);
          EXPECT_TRUE(in_block == bytewise) << c.raw;
          // A skip's scan of the same line keeps what the layout's does of it.
          RecordStart start;
          ScanLineInBlock<Lanes>({room.data(), c.raw.size()}, classes, start);
          EXPECT_EQ(start.level, bytewise.level) << lanes_form << ": " << c.raw;
          EXPECT_EQ(Range(c.raw, start.tag_begin, start.tag_end), c.tag)
              << lanes_form << ": " << c.raw;
          EXPECT_EQ(start.fault, c.fault) << lanes_form << ": " << c.raw;
        });
      }
    }
    LineLayout short_room;
    ScanLine(c.raw, c.raw.size(), short_room);
    EXPECT_TRUE(short_room == bytewise) << c.raw;
  }
}

}  // namespace
}  // namespace morax
