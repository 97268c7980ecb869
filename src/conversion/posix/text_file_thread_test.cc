// The input's reading thread (platform/piece_reader.h) and the text file over it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "conversion/text_file.h"
#include "platform/piece_reader.h"
#include "platform/posix/threads_test_support.h"
#include "platform/scratch_directory_test_support.h"
#include "screen/screen_test_support.h"

namespace morax {
namespace {

class TextFileThreadTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // More pieces than the thread reads ahead, so that it is still there after a line.
    std::string lines;
    while (lines.size() < 16 * PieceReader::kPieceBytes) lines += "1 NOTE a line of a note\r\n";
    std::ofstream("in.ged", std::ios::binary) << lines;
  }

  ScratchDirectory scratch_;
};

// The input is closed at the end of each pass and opened anew for the next, or read only in
// part: the thread of each opening must be gone when the file is.
TEST_F(TextFileThreadTest, TheTextFileStopsItsThreadBeforeItsFileGoes) {
  const std::set<std::string> before = ThreadsOfProcess();
  {
    TextFile input;
    std::string line;
    input.Open("in.ged");
    input.ReadLine(line);
    EXPECT_EQ(ThreadsOfProcess().size(), before.size() + 1);
    input.Close();
    EXPECT_EQ(ThreadsOfProcess(), before);
    input.Open("in.ged");
    input.ReadLine(line);
    input.Open("in.ged");
    input.ReadLine(line);
    EXPECT_EQ(ThreadsOfProcess().size(), before.size() + 1);
  }
  EXPECT_EQ(ThreadsOfProcess(), before);
}

}  // namespace
}  // namespace morax
