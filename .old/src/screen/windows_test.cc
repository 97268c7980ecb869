/*
 * Checks framed windows by reading the cell model back after each step. ScreenTest gives every
 * test a new heap and a detached screen, so cells, cursor and free memory start from a known
 * state. Box makes the usual framed window, and Snapshot turns the whole screen into one string,
 * so that a single comparison shows whether Remove restored it. Nested windows are removed inner
 * first, as the saved cells require.
 */
#include "screen/windows.h"

#include <string>

#include <gtest/gtest.h>

#include "screen/screen_test_support.h"
#include "store/heap.h"

namespace morax {
namespace {

class WindowsTest : public ScreenTest {
 protected:
  // Interior, frame and title get three different attributes, so a cell drawn in the wrong one
  // shows up. The window can be returned although it cannot be copied, because it is built
  // directly in the caller's variable.
  static FramedWindow Box(int left, int top, int right, int bottom, std::string_view title) {
    return FramedWindow(left, top, right, bottom, true, 0x1E, 0x70, 0x4F, kDoubleFrame, title);
  }

  // Every cell of the screen, characters and attributes.
  static std::string Snapshot() {
    std::string cells;
    for (int row = 1; row <= kScreenRows; ++row) {
      cells += Row(row);
      for (int column = 1; column <= kScreenColumns; ++column) {
        cells += static_cast<char>(Attribute(row, column));
      }
    }
    return cells;
  }
};

TEST_F(WindowsTest, DisplayDrawsTheFrameAndClearsTheInterior) {
  // Dots in another attribute fill the screen first, so that cells left uncleared inside the box,
  // or overwritten outside it, can be told apart.
  for (int row = 1; row <= kScreenRows; ++row) WriteDirect(std::string(80, '.'), row, 1, 0x02);
  FramedWindow box = Box(10, 5, 20, 8, "");
  box.Display();
  EXPECT_TRUE(box.displayed());
  EXPECT_EQ(Row(5, 10, 20), "\xC9" + std::string(9, '\xCD') + "\xBB");
  EXPECT_EQ(Row(6, 10, 20), "\xBA" + Blanks(9) + "\xBA");
  EXPECT_EQ(Row(8, 10, 20), "\xC8" + std::string(9, '\xCD') + "\xBC");
  EXPECT_EQ(Row(6, 9, 9), ".");
  EXPECT_EQ(Row(9, 10, 10), ".");
  EXPECT_EQ(Attribute(5, 10), 0x70);
  EXPECT_EQ(Attribute(7, 20), 0x70);
  EXPECT_EQ(Attribute(6, 11), 0x1E);
  EXPECT_EQ(Attribute(7, 19), 0x1E);
  const TextWindow interior = CurrentTextWindow();
  EXPECT_EQ(interior.left, 11);
  EXPECT_EQ(interior.top, 6);
  EXPECT_EQ(interior.right, 19);
  EXPECT_EQ(interior.bottom, 7);
  // The cursor counts from the text window's corner, so 1, 1 here is column 11, row 6 of the
  // screen.
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  ConsoleWrite("text");
  EXPECT_EQ(Row(6, 11, 14), "text");
  EXPECT_EQ(Attribute(6, 11), 0x1E) << "text inside is in the window attribute";
  box.Remove();
}

TEST_F(WindowsTest, RemoveRestoresCellsWindowCursorAndAttribute) {
  // The attribute changes from cell group to cell group, so cells restored to the wrong place
  // would not match. Its largest value is 25 * 7 + 78 = 253, which still fits in a byte.
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; column += 7) {
      WriteDirect("ab\xB3x", row, column, static_cast<uint8_t>(row * 7 + column));
    }
  }
  // Window, cursor and attribute are all moved off their starting values, so a Remove that merely
  // reset them would be caught.
  SetTextWindow({3, 2, 70, 24});
  GoToXY(9, 4);
  SetTextAttribute(0x5A);
  const std::string before = Snapshot();
  // Taken before either window is displayed, so both sets of saved cells must be back for the
  // later comparison to hold.
  const uint32_t free_before = TotalFree();

  FramedWindow outer = Box(5, 3, 60, 15, " Yttre ");
  outer.Display();
  ConsoleWrite("outer text");
  FramedWindow inner = Box(30, 10, 75, 20, " Inre ");
  inner.Display();
  ConsoleWrite("inner text");
  const TextWindow outer_interior = {6, 4, 59, 14};
  inner.Remove();
  EXPECT_EQ(CurrentTextWindow().left, outer_interior.left);
  EXPECT_EQ(CurrentTextWindow().bottom, outer_interior.bottom);
  // The ten characters of "outer text" left the cursor in column 11 before the inner window
  // opened.
  EXPECT_EQ(CursorColumn(), 11) << "the outer window's cursor is back";
  EXPECT_EQ(TextAttribute(), 0x1E);
  outer.Remove();

  EXPECT_EQ(Snapshot(), before);
  EXPECT_FALSE(outer.displayed());
  EXPECT_EQ(TotalFree(), free_before) << "the saved cells are released";
  const TextWindow window = CurrentTextWindow();
  EXPECT_EQ(window.left, 3);
  EXPECT_EQ(window.top, 2);
  EXPECT_EQ(window.right, 70);
  EXPECT_EQ(window.bottom, 24);
  EXPECT_EQ(CursorColumn(), 9);
  EXPECT_EQ(CursorRow(), 4);
  EXPECT_EQ(TextAttribute(), 0x5A);
}

TEST_F(WindowsTest, TheSavedCellsComeFromTheHeap) {
  const uint32_t free_before = TotalFree();
  FramedWindow box = Box(1, 1, 80, 25, "");
  box.Display();
  // A full screen takes 80 * 25 cells of two bytes, 4000 bytes. The comparison is not exact, so
  // the heap may use more than was asked for.
  EXPECT_LE(TotalFree() + 80 * 25 * 2, free_before);
  box.Remove();
}

TEST_F(WindowsTest, TitleIsCentredInTheTopBorderAndCutToFit) {
  struct Case {
    int left, right;
    const char* title;
    int first_column;    // where the title starts
    const char* shown;   // what of it is shown
  };
  // The first case has 48 columns and so room for 46. The title takes 26, which leaves 10 on each
  // side and starts it at 17 + 10 = 27.
  const Case cases[] = {
      {16, 63, " Arbetar (avbryt med ESC) ", 27, " Arbetar (avbryt med ESC) "},
      {10, 20, "abc", 14, "abc"},             // room 9: 3 blanks of border each side
      {10, 19, "abc", 13, "abc"},             // room 8: the odd cell goes to the right
      {10, 16, "0123456789", 11, "01234"},    // room 5: cut at the end
      {10, 15, "abcd", 11, "abcd"},           // exactly fits
  };
  for (const Case& c : cases) {
    // A fresh screen for each case, so that no title of the case before can be found in the row.
    Start("");
    FramedWindow box = Box(c.left, 5, c.right, 9, c.title);
    box.Display();
    const std::string shown = c.shown;
    const int last = c.first_column + static_cast<int>(shown.size()) - 1;
    EXPECT_EQ(Row(5, c.first_column, last), shown) << c.title;
    EXPECT_EQ(Attribute(5, c.first_column), 0x4F) << c.title;
    EXPECT_EQ(Attribute(5, last), 0x4F) << c.title;
    // A title that starts right after the corner has the corner as its neighbour, otherwise a
    // piece of border. The same holds at its other end.
    EXPECT_EQ(Row(5, c.first_column - 1, c.first_column - 1),
              c.first_column - 1 == c.left ? "\xC9" : "\xCD") << c.title;
    if (last + 1 <= c.right) {
      EXPECT_EQ(Row(5, last + 1, last + 1), last + 1 == c.right ? "\xBB" : "\xCD") << c.title;
      EXPECT_EQ(Attribute(5, last + 1), 0x70) << c.title;
    }
    box.Remove();
  }
}

TEST_F(WindowsTest, AWindowPastTheScreenIsCutToIt) {
  // Text in columns 77 to 80 of the last row lies under the bottom border once the box is cut to
  // columns 70 to 80 and rows 20 to 25, so the restore is tested at the screen's very edge.
  WriteDirect("edge", 25, 77, 0x02);
  const std::string before = Snapshot();
  FramedWindow box = Box(70, 20, 90, 30, "");
  box.Display();
  EXPECT_EQ(Row(20, 70, 80), "\xC9" + std::string(9, '\xCD') + "\xBB");
  EXPECT_EQ(Row(25, 80, 80), "\xBC");
  box.Remove();
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(WindowsTest, AnUnframedWindowIsAllInterior) {
  // A title is passed although there is no frame to hold it. The blank top row below shows that it
  // is not drawn.
  FramedWindow plain(20, 10, 29, 11, false, 0x30, 0x70, 0x70, kDoubleFrame, "title");
  plain.Display();
  EXPECT_EQ(Row(10, 20, 29), Blanks(10));
  EXPECT_EQ(Attribute(10, 20), 0x30);
  EXPECT_EQ(Attribute(11, 29), 0x30);
  // The text window is the full rectangle here, not one cell smaller on each side as with a frame.
  EXPECT_EQ(CurrentTextWindow().left, 20);
  EXPECT_EQ(CurrentTextWindow().bottom, 11);
  plain.Remove();
}

}  // namespace
}  // namespace morax
