/*
 * Checks console output by its effect on the cell model: which cells change, in which attribute,
 * and where the cursor ends up. Cells are read back in absolute coordinates, while CursorColumn
 * and CursorRow answer relative to the window, so the expected numbers differ once a window is
 * set. The last test lets the program end inside a child process.
 */
#include "screen/console_output.h"

#include <string>

#include <gtest/gtest.h>

#include "screen/display.h"
#include "screen/interrupts.h"
#include "screen/program_exit.h"
#include "screen/screen_test_support.h"

namespace morax {
namespace {

class ConsoleOutputTest : public ScreenTest {};

TEST_F(ConsoleOutputTest, TextGoesToTheCursorInTheTextAttribute) {
  GoToXY(5, 3);
  SetTextAttribute(0x1E);
  ConsoleWrite("abc");
  EXPECT_EQ(Row(3, 1, 9), "    abc  ");
  EXPECT_EQ(Attribute(3, 5), 0x1E);
  EXPECT_EQ(Attribute(3, 7), 0x1E);
  EXPECT_EQ(Attribute(3, 8), 0x07);
  EXPECT_EQ(CursorColumn(), 8);
  EXPECT_EQ(CursorRow(), 3);
}

TEST_F(ConsoleOutputTest, ControlCharacters) {
  struct Case {
    const char* text;
    const char* row1;
    const char* row2;
    int column, row;
  };
  // The literals holding "b" after a hex escape are split, because b is a hex digit and would
  // otherwise be read as part of the escape.
  const Case cases[] = {
      {"ab\rX", "Xb", "  ", 2, 1},      // CR: back to column 1 of the same row
      {"ab\nX", "ab", "  X", 4, 2},     // LF alone: down, column kept
      {"ab\r\nX", "ab", "X", 2, 2},     // CR LF: a new line
      {"a\x07" "b", "ab", "", 3, 1},    // BEL writes nothing
      {"a\x08" "b", "a\x08" "b", "", 4, 1},  // any other control byte is a character
  };
  for (const Case& c : cases) {
    // Each case expects to begin on a blank screen with the cursor at column 1, row 1, so nothing
    // may be left from the case before.
    Start("");
    ConsoleWrite(c.text);
    const std::string row1 = c.row1;
    const std::string row2 = c.row2;
    EXPECT_EQ(Row(1, 1, static_cast<int>(row1.size())), row1) << c.text;
    // An empty row2 means that row 2 is not checked.
    if (!row2.empty()) {
      EXPECT_EQ(Row(2, 1, static_cast<int>(row2.size())), row2) << c.text;
    }
    EXPECT_EQ(CursorColumn(), c.column) << c.text;
    EXPECT_EQ(CursorRow(), c.row) << c.text;
  }
}

TEST_F(ConsoleOutputTest, WrapsAtTheWindowEdgeAndScrollsOnlyTheWindow) {
  WriteDirect("outside", 1, 1, 0x07);
  WriteDirect("left", 3, 1, 0x07);
  SetTextWindow({10, 2, 14, 4});  // 5 columns, 3 rows
  SetTextAttribute(0x1F);
  ConsoleWrite("12345678");      // wraps after 5
  EXPECT_EQ(Row(2, 10, 14), "12345");
  EXPECT_EQ(Row(3, 10, 14), "678  ");
  // The first line break leads from row 3 to row 4, the window's bottom, where "row3" is written.
  // The second scrolls, which lifts "row3" to row 3 and drops "12345".
  ConsoleWrite("\r\nrow3\r\nrow4");  // the bottom is passed: the window scrolls
  EXPECT_EQ(Row(2, 10, 14), "678  ");
  EXPECT_EQ(Row(3, 10, 14), "row3 ");
  EXPECT_EQ(Row(4, 10, 14), "row4 ");
  EXPECT_EQ(Attribute(4, 14), 0x1F) << "the new bottom row is blank in the text attribute";
  EXPECT_EQ(Row(1, 1, 7), "outside");
  EXPECT_EQ(Row(3, 1, 4), "left");
  EXPECT_EQ(Row(5, 10, 14), Blanks(5));
  // Four characters from column 10 leave the cursor at 14, which is 14 - 10 + 1 = 5 in the window;
  // row 4 is likewise 3.
  EXPECT_EQ(CursorColumn(), 5);
  EXPECT_EQ(CursorRow(), 3);
}

TEST_F(ConsoleOutputTest, WritingTheLastCellOfTheScreenScrollsTheWholeScreen) {
  WriteDirect("top", 1, 1, 0x07);
  GoToXY(80, 25);
  // Filling the last cell wraps at once, so the scroll happens with this one character: Z ends up
  // on row 24 and the top row is lost.
  ConsoleWrite("Z");
  EXPECT_EQ(Row(24, 80, 80), "Z");
  EXPECT_EQ(Row(1, 1, 3), Blanks(3));
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 25);
}

TEST_F(ConsoleOutputTest, ClearsUseTheTextAttribute) {
  ConsoleWrite("0123456789");
  GoToXY(4, 1);
  SetTextAttribute(0x4F);
  ClearToEndOfLine();
  EXPECT_EQ(Row(1, 1, 4), "012 ");
  EXPECT_EQ(Attribute(1, 3), 0x07);
  EXPECT_EQ(Attribute(1, 4), 0x4F);
  EXPECT_EQ(Attribute(1, 80), 0x4F);
  EXPECT_EQ(CursorColumn(), 4) << "the cursor stays";

  WriteDirect("keep", 5, 1, 0x07);
  SetTextWindow({20, 2, 30, 3});
  GoToXY(3, 2);
  SetTextAttribute(0x30);
  ClearWindow();
  EXPECT_EQ(Attribute(2, 20), 0x30);
  EXPECT_EQ(Attribute(3, 30), 0x30);
  // This cell and the next one checked lie just left of and just below the window, so a clear that
  // is one too wide or too deep shows up.
  EXPECT_EQ(Attribute(2, 19), 0x07);
  EXPECT_EQ(Attribute(4, 20), 0x07);
  EXPECT_EQ(Row(5, 1, 4), "keep");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(CurrentTextWindow().left, 20);
}

TEST_F(ConsoleOutputTest, GoToXYIsRelativeToTheWindowAndRefusesPlacesOutside) {
  SetTextWindow({11, 6, 20, 10});
  GoToXY(2, 3);
  // Place (2, 3) is column 11 + 2 - 1 = 12, row 6 + 3 - 1 = 8. The write moves the cursor on to
  // column 3, the place that the refused moves below must leave alone.
  ConsoleWrite("x");
  EXPECT_EQ(Row(8, 12, 12), "x");
  // The window is 10 columns by 5 rows, so 0, 11 and 6 are the first values outside it.
  for (auto [column, row] : {std::pair{0, 1}, {11, 1}, {1, 6}, {1, 0}}) {
    GoToXY(column, row);
    EXPECT_EQ(CursorColumn(), 3) << column << "," << row;
    EXPECT_EQ(CursorRow(), 3) << column << "," << row;
  }
}

TEST_F(ConsoleOutputTest, DirectWritesAreCutAtColumn80AndLeaveTheCursor) {
  GoToXY(7, 7);
  WriteDirect("abcdef", 2, 77, 0x70);
  EXPECT_EQ(Row(2, 77, 80), "abcd");
  EXPECT_EQ(Row(3, 1, 2), "  ") << "nothing wraps to the next row";
  EXPECT_EQ(Attribute(2, 80), 0x70);
  EXPECT_EQ(CursorColumn(), 7);
  EXPECT_EQ(CursorRow(), 7);
  WriteDirect("x\r\n\x07", 4, 1, 0x07);
  EXPECT_EQ(Row(4, 1, 4), "x\r\n\x07") << "control bytes are characters here";

  SetTextWindow({31, 11, 40, 15});
  WriteInWindow("in", 2, 3, 0x1E);
  EXPECT_EQ(Row(12, 33, 34), "in");
  EXPECT_EQ(Attribute(12, 33), 0x1E);
  // The start is column 31 + 10 - 1 = 40, the window's last. The text still runs on to column 80,
  // which takes 41 characters: ten digits, 26 letters and five more digits.
  WriteInWindow("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdef", 1, 10, 0x07);
  EXPECT_EQ(Row(11, 40, 80), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
}

TEST_F(ConsoleOutputTest, ANotedCtrlCEndsTheNextConsoleOutputWithCaretC) {
  // EXPECT_EXIT matches a regular expression, so the caret is escaped. The second write's own text
  // comes before ^C because the break is looked at only after the text is put out.
  EXPECT_EXIT(
      {
        ConsoleWrite("Pass1 5%");
        NoteBreakForTest();
        ConsoleWrite("\r\nPass1 6%");
        std::_Exit(0);  // not reached
      },
      testing::ExitedWithCode(kExitCtrlBreak), "Pass1 5%\nPass1 6%\\^C\n$");
}

}  // namespace
}  // namespace morax
