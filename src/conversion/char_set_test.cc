#include "conversion/char_set.h"

#include <gtest/gtest.h>

#include <string>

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
    EXPECT_TRUE(ConversionKeeps(line));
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
    EXPECT_FALSE(ConversionKeeps(line));
  }
}

// The shortcut must agree with the conversion itself: a line is left alone only when the
// conversion would give it back unchanged and without faults.
TEST_F(CharSetTest, ConversionKeepsAgreesWithTheConversionForEveryByte) {
  for (CharSet char_set : {CharSet::kAnsel, CharSet::kUtf8, CharSet::kAnsi}) {
    SetCharSet(char_set);
    for (int b = 0; b < 256; ++b) {
      for (const std::string& line : {std::string(1, static_cast<char>(b)),
                                      "0 X " + std::string(1, static_cast<char>(b)) + "a"}) {
        ConversionFaults faults;
        bool unchanged = ConvertLine(line, false, faults) == line && faults.faulty_marks == 0 &&
                         !faults.unicode.bad_encoding && !faults.unicode.unmapped;
        if (ConversionKeeps(line)) {
          EXPECT_TRUE(unchanged) << "byte " << b;
        }
      }
    }
    EXPECT_TRUE(ConversionKeeps("0 @I1@ INDI"));
    EXPECT_TRUE(ConversionKeeps(""));
  }
}

// The reader says how many bytes at a line's start it knew to be printable; neither answer may
// depend on that, whatever follows them, also where the reused text held a longer line.
TEST_F(CharSetTest, AKnownPrintableStartChangesNoAnswer) {
  for (CharSet char_set : {CharSet::kAnsel, CharSet::kUtf8, CharSet::kAnsi, CharSet::kIbmPc}) {
    SetCharSet(char_set);
    std::string converted(300, 'x');
    for (int b = 0; b < 256; ++b) {
      const std::string odd(1, static_cast<char>(b));
      for (const std::string& line : {"0 X " + odd + "a", "0 X " + odd + "\xe8" "a\xc5 b" + odd}) {
        for (size_t prefix : {size_t{0}, size_t{1}, size_t{4}}) {
          EXPECT_EQ(ConversionKeeps(line, prefix), ConversionKeeps(line)) << "byte " << b;
          ConversionFaults whole_faults;
          const std::string whole = ConvertLine(line, false, whole_faults);
          ConversionFaults faults;
          ConvertLine(line, false, prefix, converted, faults);
          EXPECT_EQ(converted, whole) << "byte " << b << ", prefix " << prefix;
          EXPECT_EQ(faults.faulty_marks, whole_faults.faulty_marks) << "byte " << b;
          EXPECT_EQ(faults.unicode.bad_encoding, whole_faults.unicode.bad_encoding);
          EXPECT_EQ(faults.unicode.unmapped, whole_faults.unicode.unmapped);
        }
      }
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
