// Passes over quiet lines for one word after another: what the passes learnt of where one word
// does not stand ahead must never answer for another, however little the two differ.
#include <gtest/gtest.h>

#include <string>

#include "conversion/char_set.h"
#include "conversion/ged_line.h"
#include "conversion/reader_test_support.h"
#include "screen/screen_start.h"

namespace morax {
namespace {

TEST(WordPassTest, APassForAnotherWordSearchesAfresh) {
  ScratchDirectory scratch;
  ScreenStartDetached();
  const std::string letters = "NAMEXYZBCDFG";
  const std::string quiet = "2 qqqq\r\n2 qqqq\r\n2 qqqq\r\n";
  for (size_t n = 1; n <= letters.size(); ++n) {
    const std::string word = letters.substr(0, n);
    // Not in the file: differing from the word in its first byte, or in its last.
    for (const std::string& other : {"#" + word.substr(1), word.substr(0, n - 1) + "#"}) {
      SCOPED_TRACE(other + " then " + word);
      // The @ that opens no identifier stops a pass, so the word's line lies ahead of it. The
      // bytes after the Ctrl-Z set the progress steps far apart: a step ends no pass here.
      WriteWholeFile("in.ged", "0 HEAD\r\n0 @I1@ INDI\r\n" + quiet + "1 SEX @M\r\n" + quiet +
                                   "1 " + word + "\r\n" + quiet + "0 TRLR\r\n\x1A" +
                                   std::string(100000, 'Z'));
      FirstPassReading pass("in.ged", 6400, CharSet::kIbmPc);
      ReadGedLine();
      ReadGedLine();
      // The other word is nowhere ahead, which this pass learns.
      do {
        PassQuietLinesWithout(0, other);
        ReadGedLine();
      } while (GedLine().tag != "SEX" && LineNo() < 20);
      ASSERT_EQ(LineNo(), 6);
      // The word is: its line must be read, not passed.
      do {
        PassQuietLinesWithout(0, word);
        ReadGedLine();
      } while (GedLine().tag != word && GedLine().level > 0);
      EXPECT_EQ(LineNo(), 10);
      EXPECT_EQ(GedLine().tag, word);
    }
  }
}

}  // namespace
}  // namespace morax
