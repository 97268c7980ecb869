/*
 * Runs the dialogs on the detached screen with scripted keys and checks what they draw, what they
 * put back and how they end the program. A box is gone by the time its call returns, so the script
 * presses Alt+8 while it waits: GetKey then writes SCREEN.SCR, and ExpectBox examines that dump.
 * FillScreen has to come before the box, because the cells around it and the cells left after it
 * are compared with the pattern. Fatal boxes end the process, so they run in a death test's child,
 * and the parent reads the dump from the directory they share.
 */
#include "console/boxes.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "console/attributes.h"
#include "console/console_test_support.h"
#include "console/key_reader.h"
#include "screen/console_output.h"
#include "screen/program_exit.h"
#include "screen/windows.h"

namespace morax {
namespace {

// Alt+8 while the box waits, then Esc: the dump shows the box as it stood.
constexpr char kDumpThenEsc[] = "\x1b" "8\x1b";
// Repeats the title that boxes.cc keeps to itself. With its outer blanks it has 11 characters,
// which gives the width of 17 for short texts.
constexpr char kMessageTitle[] = " Tryck ESC ";
// The title has 60 characters in code page 437, where byte 94 is the o with two dots, so the
// narrowest fatal box is 66 columns wide.
constexpr char kFatalTitle[] = " Fatalt fel, k\x94rningen avbryts. Notera status och tryck ESC ";

// Screen coordinates from 1, both edges included: a width of 17 from column 32 ends at column 48.
// The bottom row is not kept, as it is always top + 2.
struct Box {
  int top;
  int left;
  int right;
};

// Checks a dumped box of three rows: the double frame in the frame attribute, the title
// centred in the top border in the title attribute, the text from the first interior cell in
// the window attribute with blanks after it, and the pattern untouched around the box.
void ExpectBox(const ConsoleTest::Dump& dump, const Box& box, const std::string& text,
               const std::string& title, const BoxColours& colours) {
  const int top = box.top;
  const int bottom = box.top + 2;
  SCOPED_TRACE("box at columns " + std::to_string(box.left) + " to " +
               std::to_string(box.right) + ", row " + std::to_string(top));
  EXPECT_EQ(dump.Char(top, box.left), 0xC9);
  EXPECT_EQ(dump.Char(top, box.right), 0xBB);
  EXPECT_EQ(dump.Char(bottom, box.left), 0xC8);
  EXPECT_EQ(dump.Char(bottom, box.right), 0xBC);
  EXPECT_EQ(dump.Char(top + 1, box.left), 0xBA);
  EXPECT_EQ(dump.Char(top + 1, box.right), 0xBA);
  for (int column = box.left; column <= box.right; ++column) {
    EXPECT_EQ(dump.Attr(bottom, column), colours.frame) << column;
    if (column > box.left && column < box.right) {
      EXPECT_EQ(dump.Char(bottom, column), 0xCD);
    }
  }
  EXPECT_EQ(dump.Attr(top + 1, box.left), colours.frame);
  EXPECT_EQ(dump.Attr(top + 1, box.right), colours.frame);

  // The columns between the two side borders, 15 for a box from 32 to 48.
  const int inner = box.right - box.left - 1;
  const std::string border = dump.Text(top, box.left + 1, inner);
  const size_t at = border.find(title);
  // The position is used in arithmetic below, so a missing title has to stop the check here.
  ASSERT_NE(at, std::string::npos) << "title missing from the top border: " << border;
  const int before = static_cast<int>(at);
  const int after = inner - before - static_cast<int>(title.size());
  // An odd number of spare cells cannot be halved: 40 inner cells less a title of 11 leave 29, so
  // 14 on one side and 15 on the other must pass.
  EXPECT_LE(std::abs(before - after), 1) << "title not centred: " << border;
  for (int i = 0; i < inner; ++i) {
    const bool in_title = i >= before && i < before + static_cast<int>(title.size());
    EXPECT_EQ(dump.Attr(top, box.left + 1 + i), in_title ? colours.title : colours.frame) << i;
    if (!in_title) {
      EXPECT_EQ(dump.Char(top, box.left + 1 + i), 0xCD) << i;
    }
  }
  EXPECT_EQ(dump.Attr(top, box.left), colours.frame);
  EXPECT_EQ(dump.Attr(top, box.right), colours.frame);

  std::string interior = text;
  interior.resize(inner, ' ');
  EXPECT_EQ(dump.Text(top + 1, box.left + 1, inner), interior);
  for (int column = box.left + 1; column < box.right; ++column) {
    EXPECT_EQ(dump.Attr(top + 1, column), colours.window) << column;
  }

  // The dump holds 24 rows only; row 25 is the status line, which GetKey blanks while the box
  // waits.
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const bool in_box = row >= top && row <= bottom && column >= box.left && column <= box.right;
      if (in_box) continue;
      ASSERT_EQ(dump.Char(row, column), ConsoleTest::PatternChar(row, column))
          << "outside the box at " << row << "," << column;
      ASSERT_EQ(dump.Attr(row, column), ConsoleTest::PatternAttr(row, column))
          << "outside the box at " << row << "," << column;
    }
  }
}

// Looks at the live screen after the box is removed. Row 25 is left out because the status line
// drawn during the wait overwrote its pattern.
void ExpectPatternRestored() {
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(ConsoleTest::CharAt(row, column), ConsoleTest::PatternChar(row, column))
          << row << "," << column;
      ASSERT_EQ(ConsoleTest::AttrAt(row, column), ConsoleTest::PatternAttr(row, column))
          << row << "," << column;
    }
  }
}

using BoxesTest = ConsoleTest;

TEST_F(BoxesTest, MessageBoxGeometryAndColours) {
  const struct {
    int length;
    Box box;
  } cases[] = {
      {5, {13, 32, 48}},   // the title is longer: width 11 + 6
      {0, {13, 32, 48}},
      {10, {13, 32, 48}},  // text 10 is still shorter than the title of 11
      {11, {13, 34, 46}},  // not shorter: width text + 2
      {40, {13, 19, 60}},
      {70, {13, 4, 75}},
      {76, {13, 1, 78}},   // the widest box that fits
      {77, {13, 1, 79}},   // wider than that: pushed to column 1 ...
      {100, {13, 1, 80}},  // ... and cut to the screen's width
  };
  // In the mono set the message box's frame and title share attribute 0F, so only the colour set,
  // with 70 and 1E, would show the two being swapped.
  const AttributeSet* sets[] = {&MonoAttributes, &ColourAttributes};
  for (const AttributeSet* set : sets) {
    for (const auto& c : cases) {
      SCOPED_TRACE("text of " + std::to_string(c.length) +
                   (set == &MonoAttributes ? ", mono" : ", colour"));
      // Each box uses up both keys, so every case needs a new start. It also resets the active set
      // to mono, which is why the set is assigned after it.
      Start(kDumpThenEsc);
      ActiveAttributes() = *set;
      FillScreen();
      std::string text;
      for (int i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
      MessageBox(text);
      // The text of 100 is cut to 80 by the length limit and then to the 78 inner cells of an
      // 80-column box, so the expected text is cut to the inside too.
      const int inner = c.box.right - c.box.left - 1;
      ExpectBox(ReadDump(), c.box, text.substr(0, inner), kMessageTitle, set->message_colours);
      ExpectPatternRestored();
    }
  }
}

TEST_F(BoxesTest, OtherKeysLeaveTheBoxUpAndEscEndsIt) {
  // 'a', F1 and Alt+F1 do not close the box; the dump after them still shows it, and the Esc
  // after that is the last key the box takes (Enter after it, as a letter would make Alt+q).
  Start("a\x1bOP\x1b[1;3P\x1b" "8\x1b\r");
  FillScreen();
  MessageBox("Hej");
  ExpectBox(ReadDump(), {13, 32, 48}, "Hej", kMessageTitle, MonoAttributes.message_colours);
  // Enter is still waiting, so the box took nothing after its Esc.
  EXPECT_EQ(GetKey() & 0xFF, '\r');
}

TEST_F(BoxesTest, CursorAndTextWindowComeBack) {
  // None of these values is what ExitScreen would set, so a box that reset the state instead of
  // restoring it would be noticed.
  SetTextWindow({5, 3, 40, 12});
  GoToXY(7, 4);
  SetTextAttribute(0x1E);
  MessageBox("Hej");
  const TextWindow window = CurrentTextWindow();
  EXPECT_EQ(window.left, 5);
  EXPECT_EQ(window.top, 3);
  EXPECT_EQ(window.right, 40);
  EXPECT_EQ(window.bottom, 12);
  EXPECT_EQ(CursorColumn(), 7);
  EXPECT_EQ(CursorRow(), 4);
  EXPECT_EQ(TextAttribute(), 0x1E);
}

TEST_F(BoxesTest, WithoutTerminalTheBoxAlsoGoesToStandardError) {
  testing::internal::CaptureStderr();
  // The keyboard is empty here, and its end reads as Esc, so the box closes by itself.
  MessageBox("Minnet fullt 1000-500");
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_EQ(written, "Tryck ESC: Minnet fullt 1000-500\n");
}

// The fixed position is column 4, kept while the box fits: text 65 gives width 67 and right edge
// 70. Text 76 gives width 78, and 4 + 78 passes 79, so the box moves back to column 1.
TEST_F(BoxesTest, FatalBoxAtRowEighteen) {
  const struct {
    int length;
    Box box;
  } cases[] = {
      {16, {18, 4, 69}},
      {64, {18, 4, 69}},
      {65, {18, 4, 70}},
      {76, {18, 1, 78}},
  };
  const AttributeSet* sets[] = {&MonoAttributes, &ColourAttributes};
  for (const AttributeSet* set : sets) {
    for (const auto& c : cases) {
      SCOPED_TRACE("text of " + std::to_string(c.length) +
                   (set == &MonoAttributes ? ", mono" : ", colour"));
      Start(kDumpThenEsc);
      std::string text;
      for (int i = 0; i < c.length; ++i) text += static_cast<char>('A' + i % 26);
      // The colour set and the pattern are changed in the child only; the parent's screen and
      // active set stay as Start left them.
      EXPECT_EXIT(
          {
            ActiveAttributes() = *set;
            FillScreen();
            FatalError(text);
          },
          testing::ExitedWithCode(kExitFatal), "");
      ExpectBox(ReadDump(), c.box, text, kFatalTitle, set->fatal_colours);
    }
  }
}

TEST_F(BoxesTest, InternalErrorShowsItsNumberAndStopsWithFatalStatus) {
  Start(kDumpThenEsc);
  // The expected line has the title's 94 byte turned into the UTF-8 pair C3 B6, while the dump
  // below still holds the single byte.
  EXPECT_EXIT(
      {
        FillScreen();
        InternalError(9907);
      },
      testing::ExitedWithCode(kExitFatal),
      "Fatalt fel, k\xC3\xB6rningen avbryts. Notera status och tryck ESC: Internt fel 9907\n");
  ExpectBox(ReadDump(), {18, 4, 69}, "Internt fel 9907", kFatalTitle,
            MonoAttributes.fatal_colours);
}

TEST_F(BoxesTest, ExitScreenClearsAllOfTheScreen) {
  // Called with a box still up, as on Ctrl-Break inside one.
  FillScreen();
  SetTextAttribute(0x4E);
  HideCursor();
  // Displaying the box makes its inside the current window, so clearing without widening the
  // window first would leave the rest of the pattern standing.
  FramedWindow box(10, 10, 30, 12, true, 0x74, 0x70, 0x1E, kDoubleFrame, " t ");
  box.Display();
  ExitScreen();
  EXPECT_FALSE(CursorHidden());
  EXPECT_EQ(TextAttribute(), 0x07);
  const TextWindow window = CurrentTextWindow();
  EXPECT_EQ(window.left, 1);
  EXPECT_EQ(window.top, 1);
  EXPECT_EQ(window.right, 80);
  EXPECT_EQ(window.bottom, 25);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  // All 25 rows are blank here, since no key is read and so no status line is drawn.
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(CharAt(row, column), ' ') << row << "," << column;
      ASSERT_EQ(AttrAt(row, column), 0x07) << row << "," << column;
    }
  }
  // Removing a box puts back the cells beneath it, so this must follow the check of the cleared
  // screen.
  box.Remove();
}

TEST_F(BoxesTest, FatalErrorWithoutEscStillEndsAtTheEndOfInput) {
  // The three letters are discarded, and then the end of input counts as the Esc that lets the box
  // finish.
  Start("abc");
  EXPECT_EXIT(FatalError("Minnet fullt 12-12"), testing::ExitedWithCode(kExitFatal),
              "Minnet fullt 12-12");
}

}  // namespace
}  // namespace morax
