#include "conversion/char_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "conversion/ansel.h"
#include "conversion/line_block.h"

namespace morax {
namespace {

class CharSetTest : public ::testing::Test {
 protected:
  void TearDown() override { CharSetReset(); }
};

TEST_F(CharSetTest, EachSetConvertsItsOwnWay) {
  const std::string line = "1 PLAC G\xe8ota\t\x7f\xe2";
  for (CharSet char_set : {CharSet::kNone, CharSet::kIbmPc, CharSet::kAscii}) {
    SetCharSet(char_set);
    ConversionFaults faults;
    EXPECT_EQ(ConvertLine(line, false, faults), line);
    EXPECT_EQ(faults.faulty_marks, 0);
  }
  struct Case {
    CharSet char_set;
    std::string converted;
    int faulty_marks;
    bool bad_encoding;
  };
  const Case cases[] = {
      {CharSet::kAnsel, "1 PLAC G\x94ta**", 1, false},  // the mark at the end of the line
      {CharSet::kUtf8, "1 PLAC G?ota\t\x7f?", 0, true},
      {CharSet::kAnsi, "1 PLAC G\x8aota\t\x7f\x83", 0, false},
  };
  for (const Case& c : cases) {
    SetCharSet(c.char_set);
    ConversionFaults faults;
    EXPECT_EQ(ConvertLine(line, false, faults), c.converted);
    EXPECT_EQ(faults.faulty_marks, c.faulty_marks);
    EXPECT_EQ(faults.unicode.bad_encoding, c.bad_encoding);
  }
}

// What the reader knows of an ANSEL line it found within a block (the classes of the block's
// bytes) changes no answer, whatever follows the line in the block, also where the room held
// a longer line.
TEST_F(CharSetTest, WhatTheReaderKnowsOfALineChangesNoAnswer) {
  SetCharSet(CharSet::kAnsel);
  char converted[kAnselBlockRoom];
  for (int b = 0; b < 256; ++b) {
    const std::string odd(1, static_cast<char>(b));
    for (const std::string& line :
         {odd, "0 X " + odd + "a", "0 X " + odd + "\xe8" "a\xc5 b\xe2" + odd,
          "1 NAME G\xe8oran /" + odd + "/\xe8"}) {
      // An odd byte after the line, and a mark there that would take the line's last byte.
      const std::string room = line + "\xe8\xe1" + std::string(kLineBlockBytes, '\xc5');
      const LineBlock block = ClassifyLineBlock(reinterpret_cast<const uint8_t*>(room.data()));
      ConversionFaults whole_faults;
      const std::string whole = ConvertLine(line, false, whole_faults);
      std::memset(converted, 'x', sizeof converted);
      int faulty_marks = -1;
      const size_t size =
          AnselToPcInBlock({room.data(), line.size()}, block.odd, converted, faulty_marks);
      EXPECT_EQ(std::string_view(converted, size), whole) << "byte " << b << ": " << line;
      EXPECT_EQ(faulty_marks, whole_faults.faulty_marks) << "byte " << b;
    }
  }
}

TEST_F(CharSetTest, ByteOrderMarkMakesUtf8TheStart) {
  EXPECT_EQ(HeaderStartCharSet(), CharSet::kNone);
  NoteByteOrderMark();
  EXPECT_EQ(CurrentCharSet(), CharSet::kUtf8);
  EXPECT_EQ(HeaderStartCharSet(), CharSet::kUtf8);
  CharSetReset();
  EXPECT_EQ(CurrentCharSet(), CharSet::kNone);
  EXPECT_EQ(HeaderStartCharSet(), CharSet::kNone);
}

}  // namespace
}  // namespace morax
