/*
 * Feeds byte strings to small CellTerminal screens and checks the cells, cursor, bells and changed
 * rows that come out. Each test builds its own screen, so a test's expectations follow from its
 * own bytes alone. Rows and columns in the sequences count from 1, those of the accessors from 0.
 */
#include "platform/win32/cell_terminal.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "screen/terminal_text.h"

namespace morax {
namespace {

// Gives the row at its full width, blanks included, so an expected text needs as many characters
// as the screen has columns.
std::u16string RowText(const CellTerminal& screen, int row) {
  std::u16string text;
  for (int column = 0; column < screen.columns(); ++column) {
    text += screen.cell(row, column).character;
  }
  return text;
}

// Every PC attribute as the presenter writes it comes back as the same byte, which the
// console takes as it is (blink becomes a bright background there).
TEST(CellTerminalTest, EveryAttributeOfThePresenterReadsBack) {
  for (int attribute = 0; attribute < 256; ++attribute) {
    // A new screen for each value keeps one attribute from carrying over into the next check.
    CellTerminal screen(1, 2);
    GrowingText out;
    AddAttribute(static_cast<uint8_t>(attribute), &out);
    out.Add("x");
    screen.Feed(std::string_view(out.data(), out.size()));
    EXPECT_EQ(screen.cell(0, 0).attribute, attribute) << std::string(out.data(), out.size());
    EXPECT_EQ(screen.cell(0, 0).character, u'x');
  }
}

TEST(CellTerminalTest, PositionsClearsAndWritesUtf8) {
  CellTerminal screen(3, 6);
  std::string bytes(kClearScreen);
  // Position 2;3 is row 1, column 2 from 0; three characters from there leave the cursor at column
  // 5, the last of six.
  bytes += "\x1b[2;3H\xe2\x95\x94\xc3\xa5z";  // ╔ å z
  screen.Feed(bytes);
  EXPECT_EQ(RowText(screen, 0), u"      ");
  EXPECT_EQ(RowText(screen, 1), u"  \u2554\u00e5z ");
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 5);
  // A character split between two writes is still one.
  screen.Feed("\x1b[3;1H\xe2\x95");
  // The third byte completes E2 95 97, which is U+2557; the first two have to be kept from one
  // Feed to the next.
  screen.Feed("\x97");
  EXPECT_EQ(screen.cell(2, 0).character, u'\u2557');
  screen.Feed("\x1b[2;4H\x1b[K");
  EXPECT_EQ(RowText(screen, 1), u"  \u2554   ");
}

TEST(CellTerminalTest, TheLastColumnTakesWhatFollowsAndLineFeedsScrollAtTheBottom) {
  CellTerminal screen(2, 3);
  // With three columns, c, d and e all land in the last one, each over the one before.
  screen.Feed("abcde");
  EXPECT_EQ(RowText(screen, 0), u"abe");
  // xyz goes to the bottom row, and the second line feed scrolls it up to row 0 and leaves a blank
  // row below.
  screen.Feed("\r\nxyz\r\n");
  EXPECT_EQ(RowText(screen, 0), u"xyz");
  EXPECT_EQ(RowText(screen, 1), u"   ");
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 0);
}

TEST(CellTerminalTest, CursorBellsAndChangedRows) {
  CellTerminal screen(5, 4);
  int first, last;
  EXPECT_FALSE(screen.TakeChangedRows(&first, &last));
  // The lower row is written first, yet the range comes back in order: rows 4 and 2 give first 1
  // and last 3, with the untouched row 2 between them counted in.
  screen.Feed(std::string(kCursorHide) + "\x1b[4;1Hq\x1b[2;1Hp\a\a" +
              std::string(kMouseReportingOn) + std::string(kAutowrapOff));
  EXPECT_FALSE(screen.cursor_visible());
  ASSERT_TRUE(screen.TakeChangedRows(&first, &last));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 3);
  EXPECT_FALSE(screen.TakeChangedRows(&first, &last));
  EXPECT_EQ(screen.TakeBells(), 2);
  EXPECT_EQ(screen.TakeBells(), 0);
  screen.Feed(kCursorShow);
  EXPECT_TRUE(screen.cursor_visible());
  // Sequences it does not know change no cell.
  EXPECT_FALSE(screen.TakeChangedRows(&first, &last));
  EXPECT_EQ(RowText(screen, 1), u"p   ");
}

}  // namespace
}  // namespace morax
