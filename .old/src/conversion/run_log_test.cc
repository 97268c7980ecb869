/*
 * Writes entries to GED.LOG in a scratch directory, closes the log and compares the whole file
 * byte for byte, so line ends, blanks and cuts all count.
 */
#include "conversion/run_log.h"

#include <gtest/gtest.h>

#include <string>

#include "conversion/reader_test_support.h"

namespace morax {
namespace {

// The expected text starts with the empty entry's CR LF, so CreateRunLog must discard what an
// earlier run left.
TEST(RunLogTest, TextEntriesAreOneLineCutToEightyCharacters) {
  ScratchDirectory scratch;
  WriteWholeFile(kRunLogName, "an earlier run\r\n");
  CreateRunLog();
  EXPECT_TRUE(RunLogOpen());
  LogText("");
  LogText("Startar pass 1");
  LogText(std::string(80, 'a'));
  LogText(std::string(80, 'b') + "cut");
  CloseRunLog();
  EXPECT_FALSE(RunLogOpen());
  EXPECT_EQ(ReadWholeFile(kRunLogName), "\r\nStartar pass 1\r\n" + std::string(80, 'a') +
                                            "\r\n" + std::string(80, 'b') + "\r\n");
}

TEST(RunLogTest, LineEntriesShowNumberMessageAndTheWholeLine) {
  ScratchDirectory scratch;
  CreateRunLog();
  // Only the message is cut, here from 83 characters to 80; the raw line keeps its full 255.
  const std::string line255(255, 'x');
  LogLineEntry(57, "Ok\x84nd \"tag\" med \"level number\" 0, skippas", "0 XYZ");
  LogLineEntry(1, std::string(80, 'm') + "cut", line255);
  LogLineEntry(2147483647, "", "");
  CloseRunLog();
  EXPECT_EQ(ReadWholeFile(kRunLogName),
            "57 Ok\x84nd \"tag\" med \"level number\" 0, skippas\r\n --- 0 XYZ\r\n"
            "1 " + std::string(80, 'm') + "\r\n --- " + line255 + "\r\n"
            "2147483647 \r\n --- \r\n");
}

}  // namespace
}  // namespace morax
