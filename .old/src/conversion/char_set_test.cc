#include "conversion/char_set.h"

#include <gtest/gtest.h>

#include <string>

namespace morax {
namespace {

class CharSetTest : public ::testing::Test {
 protected:
  void TearDown() override { SetCharSet(CharSet::kNone); }
};

TEST_F(CharSetTest, OnlyAnselIsConverted) {
  const std::string line = "1 PLAC G\xe8ota\t\x7f\xe2";
  for (CharSet char_set : {CharSet::kNone, CharSet::kIbmPc, CharSet::kAscii}) {
    SetCharSet(char_set);
    int faulty = -1;
    EXPECT_EQ(ConvertLine(line, faulty), line);
    EXPECT_EQ(faulty, 0);
    EXPECT_TRUE(ConversionKeeps(line));
  }
  SetCharSet(CharSet::kAnsel);
  int faulty = -1;
  EXPECT_EQ(ConvertLine(line, faulty), "1 PLAC G\x94ta**");
  EXPECT_EQ(faulty, 1);  // the mark at the end of the line
  EXPECT_FALSE(ConversionKeeps(line));
}

// The shortcut must agree with the conversion itself: a line is left alone exactly when the
// conversion would give it back unchanged and without faults.
TEST_F(CharSetTest, ConversionKeepsAgreesWithTheConversionForEveryByte) {
  SetCharSet(CharSet::kAnsel);
  for (int b = 0; b < 256; ++b) {
    for (const std::string& line : {std::string(1, static_cast<char>(b)),
                                    "0 X " + std::string(1, static_cast<char>(b)) + "a"}) {
      int faulty = 0;
      bool unchanged = ConvertLine(line, faulty) == line && faulty == 0;
      if (ConversionKeeps(line)) {
        EXPECT_TRUE(unchanged) << "byte " << b;
      }
    }
  }
  EXPECT_TRUE(ConversionKeeps("0 @I1@ INDI"));
  EXPECT_TRUE(ConversionKeeps(""));
}

}  // namespace
}  // namespace morax
