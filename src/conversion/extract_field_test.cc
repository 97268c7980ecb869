#include "conversion/extract_field.h"

#include <gtest/gtest.h>

#include <string>

namespace morax {
namespace {

// Every byte that would break a line, at every place of every length a field can have, and
// the bytes next to them in value, which must stay.
TEST(ExtractFieldTest, KeepToFieldMendsExactlyTheBytesThatBreakALine) {
  const char breaking[] = {'\x04', '\r', '\n'};
  const char kept[] = {'\x00', '\x03', '\x05', '\t', '\x0B', '\x0C', '\x0E', '\x1A', '\x84',
                       '\xFF', '*'};
  for (size_t size = 1; size <= kMaxFieldTextBytes; ++size) {
    for (size_t at = 0; at < size; ++at) {
      for (char bad : breaking) {
        std::string text(size, 'a');
        text[at] = bad;
        // A byte kept, next to the one mended where there is room, in the same word.
        const size_t neighbour = at + 1 < size ? at + 1 : at - (at > 0 ? 1 : 0);
        if (neighbour != at) text[neighbour] = kept[(size + at) % sizeof kept];
        std::string expected = text;
        expected[at] = '*';
        ExtractField field;
        field.assign(text);
        KeepToField(field);
        ASSERT_EQ(field.view(), expected) << "size " << size << ", byte " << at;
      }
    }
  }
}

TEST(ExtractFieldTest, KeepToFieldLeavesOtherBytesAlone) {
  std::string all_but_breaking;
  for (int c = 0; c < 256 && all_but_breaking.size() < kMaxFieldTextBytes; ++c) {
    if (c != 0x04 && c != '\r' && c != '\n') all_but_breaking.push_back(static_cast<char>(c));
  }
  ExtractField field;
  field.assign(all_but_breaking);
  KeepToField(field);
  EXPECT_EQ(field.view(), all_but_breaking);
}

TEST(ExtractFieldTest, AssignKeepsTheFirst80CharactersAndForgetsTheTextBefore) {
  ExtractField field;
  EXPECT_TRUE(field.empty());
  const std::string long_text = std::string(79, 'x') + "yz";
  field.assign(long_text);
  EXPECT_EQ(field.view(), long_text.substr(0, kMaxFieldTextBytes));
  field.assign("Lund");
  EXPECT_EQ(field.view(), "Lund");
  field.clear();
  EXPECT_TRUE(field.empty());
  EXPECT_EQ(field.view(), "");
}

// A line's parts follow one another: each copy's room behind its text is the next part's,
// for texts of every length a field can have.
TEST(ExtractFieldTest, CopiesFollowOneAnotherInALine) {
  for (size_t size = 0; size <= kMaxFieldTextBytes; ++size) {
    ExtractField surname;
    ExtractField place;
    surname.assign(std::string(kMaxFieldTextBytes, 'S'));
    surname.assign("Berg");
    std::string place_text;
    while (place_text.size() < size) {
      place_text.push_back(static_cast<char>('a' + place_text.size() % 26));
    }
    place.assign(place_text);
    char line[3 * ExtractField::kRoomBytes];
    char* out = surname.CopyTo(line);
    *out++ = kFieldSeparator;
    out = place.CopyTo(out);
    *out++ = kFieldSeparator;
    out = surname.CopyTo(out);
    EXPECT_EQ(std::string(line, out), "Berg\x04" + place_text + "\x04"
                                      "Berg") << "a place of " << size;
  }
}

}  // namespace
}  // namespace morax
