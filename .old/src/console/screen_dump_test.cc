#include "console/screen_dump.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console_test_support.h"
#include "screen/console_output.h"
#include "screen/program_file.h"

namespace morax {
namespace {

// The file split at CR LF; fails the test on a lone CR or LF or a missing last line end.
std::vector<std::string> DumpLines(const std::string& content) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < content.size()) {
    const size_t end = content.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text after the last CR LF";
      break;
    }
    const std::string line = content.substr(start, end - start);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "line " << lines.size() + 1;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

// The 40 fields of a dump line as numbers; fails the test on a field that is not a
// right-aligned decimal number.
std::vector<int> Fields(const std::string& line) {
  std::vector<int> values;
  EXPECT_EQ(line.size(), 160u);
  for (size_t i = 0; i + 4 <= line.size(); i += 4) {
    const std::string field = line.substr(i, 4);
    const size_t digits = field.find_first_not_of(' ');
    EXPECT_NE(digits, std::string::npos) << "empty field in " << line;
    if (digits == std::string::npos) break;
    EXPECT_EQ(field.find_first_not_of("0123456789", digits), std::string::npos) << field;
    values.push_back(std::stoi(field.substr(digits)));
  }
  return values;
}

TEST(DumpRowTest, FourCharacterFieldsFortyToALine) {
  uint8_t bytes[80];
  for (int i = 0; i < 80; ++i) bytes[i] = static_cast<uint8_t>(i * 3 + 7);
  bytes[0] = 0;
  bytes[1] = 7;
  bytes[2] = 32;
  bytes[3] = 255;
  bytes[39] = 100;
  bytes[40] = 99;
  bytes[79] = 1;
  const std::string dump = DumpRow(bytes);
  ASSERT_EQ(dump.size(), 2u * 162);
  EXPECT_EQ(dump.substr(0, 16), "   0   7  32 255");
  EXPECT_EQ(dump.substr(156, 6), " 100\r\n");
  EXPECT_EQ(dump.substr(162, 4), "  99");
  EXPECT_EQ(dump.substr(318, 6), "   1\r\n");
  const std::vector<std::string> lines = DumpLines(dump);
  ASSERT_EQ(lines.size(), 2u);
  std::vector<int> all = Fields(lines[0]);
  const std::vector<int> second = Fields(lines[1]);
  all.insert(all.end(), second.begin(), second.end());
  ASSERT_EQ(all.size(), 80u);
  for (int i = 0; i < 80; ++i) EXPECT_EQ(all[i], bytes[i]) << "byte " << i + 1;
}

using ScreenDumpTest = ConsoleTest;

TEST_F(ScreenDumpTest, RowsOneToTwentyFourThenThreeBlankRows) {
  SetTextAttribute(0x07);
  ClearWindow();
  // A character and an attribute in every row, row 25 included (which is not dumped), at a
  // column that moves with the row so that rows and halves cannot be swapped unnoticed.
  for (int row = 1; row <= 25; ++row) {
    const int column = row * 3;
    WriteDirect(std::string(1, static_cast<char>(0x80 + row)), row, column,
                static_cast<uint8_t>(row + 0x10));
  }
  WriteDirect("\xC9\xCD\xBB", 2, 78, 0xCF);
  ScreenDump();

  const std::vector<std::string> lines = DumpLines(ReadFile("SCREEN.SCR"));
  ASSERT_EQ(lines.size(), 102u);
  for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i].size(), 160u) << "line " << i + 1;

  for (int row = 1; row <= 24; ++row) {
    std::vector<int> chars = Fields(lines[4 * row - 4]);
    std::vector<int> more = Fields(lines[4 * row - 3]);
    chars.insert(chars.end(), more.begin(), more.end());
    std::vector<int> attrs = Fields(lines[4 * row - 2]);
    more = Fields(lines[4 * row - 1]);
    attrs.insert(attrs.end(), more.begin(), more.end());
    ASSERT_EQ(chars.size(), 80u);
    ASSERT_EQ(attrs.size(), 80u);
    for (int column = 1; column <= 80; ++column) {
      EXPECT_EQ(chars[column - 1], CharAt(row, column)) << row << "," << column;
      EXPECT_EQ(attrs[column - 1], AttrAt(row, column)) << row << "," << column;
    }
    EXPECT_EQ(chars[row * 3 - 1], 0x80 + row) << "row " << row;
    EXPECT_EQ(attrs[row * 3 - 1], row + 0x10) << "row " << row;
  }
  EXPECT_EQ(Fields(lines[5]).back(), 0xBB) << "row 2, column 80";
  EXPECT_EQ(Fields(lines[7]).back(), 0xCF) << "row 2, column 80";
  // The blank screen elsewhere.
  EXPECT_EQ(Fields(lines[0])[0], 32);
  EXPECT_EQ(Fields(lines[2])[0], 7);
  // Row 25 (its mark at column 75) is not in the file; blanks stand in its place.
  std::string blanks;
  for (int i = 0; i < 40; ++i) blanks += "  32";
  for (int line = 97; line <= 102; ++line) EXPECT_EQ(lines[line - 1], blanks) << line;
}

TEST_F(ScreenDumpTest, BlankScreenInAttributeSeven) {
  SetTextAttribute(0x07);
  ClearWindow();
  ScreenDump();
  const std::string content = ReadFile("SCREEN.SCR");
  EXPECT_EQ(content.size(), 102u * 162);
  std::string chars;
  std::string attrs;
  for (int i = 0; i < 40; ++i) {
    chars += "  32";
    attrs += "   7";
  }
  const std::vector<std::string> lines = DumpLines(content);
  ASSERT_EQ(lines.size(), 102u);
  for (int line = 1; line <= 96; ++line) {
    EXPECT_EQ(lines[line - 1], (line - 1) % 4 < 2 ? chars : attrs) << "line " << line;
  }
}

TEST_F(ScreenDumpTest, ReplacesAnExistingFile) {
  {
    std::ofstream old("SCREEN.SCR", std::ios::binary);
    old << std::string(40000, 'x');
  }
  SetTextAttribute(0x07);
  ClearWindow();
  ScreenDump();
  const std::string content = ReadFile("SCREEN.SCR");
  EXPECT_EQ(content.size(), 102u * 162);
  EXPECT_EQ(content.find('x'), std::string::npos);
}

TEST_F(ScreenDumpTest, FileThatCannotBeCreatedStopsTheProgram) {
  // Running as root, a read-only file would still be written; a directory of that name
  // cannot be opened for writing by anyone.
  std::filesystem::create_directory("SCREEN.SCR");
  EXPECT_EXIT(ScreenDump(), testing::ExitedWithCode(EISDIR), "");
}

TEST_F(ScreenDumpTest, FailedWriteStopsTheProgram) {
  // The create succeeds, a write fails.
  EXPECT_EXIT(
      {
        FailFileOperationForTest(2);
        ScreenDump();
      },
      testing::ExitedWithCode(EIO), "");
}

}  // namespace
}  // namespace morax
