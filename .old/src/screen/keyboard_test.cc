/*
 * Feeds fixed key text through the keyboard and mouse calls and checks the codes that come out,
 * also once the text is used up.
 */
#include "screen/keyboard.h"

#include <gtest/gtest.h>

#include "screen/display.h"
#include "screen/interrupts.h"
#include "screen/mouse.h"
#include "screen/screen_test_support.h"

namespace morax {
namespace {

class KeyboardTest : public ScreenTest {};

TEST_F(KeyboardTest, PendingKeysComeFirstThenTheEndReadsAsEscForEver) {
  // Esc O P is one sequence, so these five bytes give three keys; z reads as 0x2C7A, scan code 2C
  // over character 7A.
  Start("a\x1bOPz");
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKeyWord(), 0x1E61);
  EXPECT_EQ(ReadKeyWord(), kKeyF1);
  EXPECT_EQ(ReadKeyWord(), 0x2C7A);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(KeyPressed()) << "the end never makes a box wait";
    EXPECT_EQ(ReadKeyWord(), kKeyEsc);
  }
}

TEST_F(KeyboardTest, ANotedCtrlCIsReadAsCtrlBreakBeforeWaitingKeys) {
  Start("x");
  // NextCode looks for a noted break before it looks in the queue, so x is kept and read second.
  NoteBreakForTest();
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKeyWord(), kKeyCtrlBreak);
  EXPECT_FALSE(BreakNoted()) << "read once, it is gone";
  EXPECT_EQ(ReadKeyWord(), 0x2D78);
}

TEST_F(KeyboardTest, ShiftStateStaysUntilSet) {
  EXPECT_EQ(ShiftState(), 0);
  SetShiftStateForTest(0x12);
  EXPECT_EQ(ShiftState(), 0x12);
  // A new start resets the whole input state, the shift byte with it.
  Start("");
  EXPECT_EQ(ShiftState(), 0);
}

TEST_F(KeyboardTest, DetachedThereIsNoMouseAndTheCombinedReadGivesKeys) {
  Start("q");
  EXPECT_FALSE(MouseInstalled());
  EXPECT_FALSE(MouseButtonDown());
  // With no mouse installed these two return at once, and ReadKeyOrButton asks for keys only.
  EnableMouseEvents();
  ShowMouse();
  EXPECT_EQ(ReadKeyOrButton(), 0x1071);
  EXPECT_EQ(ReadKeyOrButton(), kKeyEsc);
}

TEST_F(KeyboardTest, DetachedItIsAMonochromeAdapterInMode7) {
  EXPECT_EQ(CurrentDisplayAdapter(), DisplayAdapter::kMonochrome);
  EXPECT_EQ(CurrentVideoMode(), 7);
  EXPECT_FALSE(DrawsOnTerminal());
}

}  // namespace
}  // namespace morax
