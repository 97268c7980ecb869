#include "conversion/run_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "conversion/reader_test_support.h"
#include "platform/output_file.h"

namespace morax {
namespace {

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

// The texts of an entry are copied in overlapping moves whose sizes change at 4, 8 and 16
// bytes and at each further 16: every length on each side of them comes out whole, with
// distinct bytes that a misplaced move would show.
TEST(RunLogTest, LineEntriesOfEveryLengthComeOutWhole) {
  std::string expected;
  ScratchDirectory scratch;
  CreateRunLog();
  for (size_t n = 0; n <= 80; ++n) {
    std::string text(n, ' ');
    for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('!' + i);
    const int32_t line_no = static_cast<int32_t>(n) * 1001;
    LogLineEntry(line_no, text, text + text);
    expected += std::to_string(line_no) + " " + text + "\r\n --- " + text + text + "\r\n";
  }
  CloseRunLog();
  EXPECT_EQ(ReadWholeFile(kRunLogName), expected);
}

// An entry that the log's buffer has no room for goes the other way: the buffer is written
// out first, where a write of the whole entry would have been, and the entry comes out whole,
// whatever its number.
TEST(RunLogTest, EntriesPastTheBufferAreWrittenOutWhereAWholeEntryWouldBe) {
  ScratchDirectory scratch;
  CreateRunLog();
  std::string expected;
  size_t written = 0;   // what the file holds before it is closed
  size_t buffered = 0;  // what the log holds that the file does not
  for (int i = 0; i < 1200; ++i) {
    const int32_t line_no = i % 3 == 0 ? -i * 1000003 : i * 1777;
    const std::string raw(static_cast<size_t>(i % 97) + 40, static_cast<char>('A' + i % 26));
    LogLineEntry(line_no, "message", raw);
    const std::string entry = std::to_string(line_no) + " message\r\n --- " + raw + "\r\n";
    if (buffered + entry.size() > OutputFile::kBufferBytes) {
      written += buffered;
      buffered = 0;
    }
    buffered += entry.size();
    expected += entry;
    ASSERT_EQ(std::filesystem::file_size(kRunLogName), written) << "entry " << i;
  }
  ASSERT_GT(written, 0u);  // the buffer was written out on the way
  CloseRunLog();
  EXPECT_EQ(ReadWholeFile(kRunLogName), expected);
}

TEST(RunLogTest, StopReasonIsTheLastEntry) {
  struct Case {
    StopCause cause;
    std::string text;
    std::string file;
    std::string entry;  // empty: nothing is written
  };
  const std::string stopped = "K\x94rningen avbr\x94ts";
  const Case cases[] = {
      {StopCause::kFatalError, "Internt fel 9913", "", stopped + ": Internt fel 9913\r\n"},
      {StopCause::kRunTimeError, "K\x94rfel 5 vid l\x84sning av in.ged", "in.ged",
       stopped + ": K\x94rfel 5 vid l\x84sning av in.ged\r\n"},
      {StopCause::kRunTimeError, "K\x94rfel 28 vid skrivning av GED.LOG", kRunLogName, ""},
      {StopCause::kCtrlBreak, "", "", stopped + " med Ctrl-Break\r\n"},
      {StopCause::kRunTimeError, "K\x94rfel 5 vid l\x84sning av " + std::string(100, 'i'),
       std::string(100, 'i'),
       (stopped + ": K\x94rfel 5 vid l\x84sning av " + std::string(100, 'i')).substr(0, 80) +
           "\r\n"},
  };
  for (const Case& c : cases) {
    ScratchDirectory scratch;
    CreateRunLog();
    LogText("Startar pass 1");
    LogStopReason(c.cause, c.text, c.file);
    CloseRunLog();
    EXPECT_EQ(ReadWholeFile(kRunLogName), "Startar pass 1\r\n" + c.entry) << c.text;
  }
}

TEST(RunLogTest, NoStopReasonWithoutAnOpenLog) {
  ScratchDirectory scratch;
  LogStopReason(StopCause::kCtrlBreak, "", "");
  EXPECT_FALSE(RunLogOpen());
  EXPECT_EQ(ReadWholeFile(kRunLogName), "");
}

}  // namespace
}  // namespace morax
