/*
 * Feeds scripted key bytes to GetKey and checks what it returns, what it draws and which keys it
 * swallows. Each test hands its bytes to Start, then calls GetKey once for each key it expects
 * back, so bytes and calls must stay in step. Where drawing matters, FillScreen lays down a known
 * pattern first, and a cell that still equals PatternChar shows that nothing was written there.
 */
#include "console/key_reader.h"

#include <string>

#include <gtest/gtest.h>

#include "console/attributes.h"
#include "console/console_test_support.h"
#include "console/int_to_str.h"
#include "screen/console_output.h"
#include "screen/keyboard.h"
#include "screen/program_exit.h"
#include "store/heap.h"

namespace morax {
namespace {

using KeyReaderTest = ConsoleTest;

// Reads the heap at the moment of the call, so the heap must not change between this and the
// GetKey it is compared with. The padding to 19 characters matches columns 60 to 78.
std::string MemoryFigures() {
  std::string figures = IntToStr(static_cast<int32_t>(TotalFree())) + "-" +
                        IntToStr(static_cast<int32_t>(LargestFreeBlock()));
  figures.resize(19, ' ');
  return figures;
}

TEST_F(KeyReaderTest, StatusLineIsDrawnBeforeTheFirstKey) {
  const AttributeSet* sets[] = {&MonoAttributes, &ColourAttributes};
  for (const AttributeSet* set : sets) {
    Start("x");
    ActiveAttributes() = *set;
    FillScreen();
    EXPECT_EQ(GetKey() & 0xFF, 'x');
    EXPECT_EQ(RowText(25), std::string(80, ' '));
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(AttrAt(25, column), set->status_attr) << column;
    }
    // Nothing else is drawn while the memory figures are off.
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(CharAt(2, column), PatternChar(2, column)) << column;
      ASSERT_EQ(CharAt(24, column), PatternChar(24, column)) << column;
    }
  }
}

TEST_F(KeyReaderTest, AltNineSwitchesTheMemoryFigures) {
  const AttributeSet* sets[] = {&MonoAttributes, &ColourAttributes};
  for (const AttributeSet* set : sets) {
    // The literal is split after each \x1b because a hex escape takes in every hex digit that
    // follows it, and 9 is one.
    Start("\x1b" "9y\x1b" "9z");
    ActiveAttributes() = *set;
    FillScreen();
    // Alt+9 is returned; the figures come with the next wait.
    EXPECT_EQ(GetKey(), kKeyAlt9);
    EXPECT_EQ(CharAt(2, 60), PatternChar(2, 60));

    const std::string first = MemoryFigures();
    EXPECT_EQ(GetKey() & 0xFF, 'y');
    EXPECT_EQ(RowText(2, 60, 19), first);
    for (int column = 60; column <= 78; ++column) {
      ASSERT_EQ(AttrAt(2, column), set->memory_attr) << column;
    }
    EXPECT_EQ(CharAt(2, 59), PatternChar(2, 59));
    EXPECT_EQ(CharAt(2, 79), PatternChar(2, 79));

    // Still on: the next wait shows the figures as they are then.
    void* block = HeapAllocate(5000);
    ASSERT_NE(block, nullptr);
    const std::string second = MemoryFigures();
    // With equal figures the check below could not tell a redraw from text left over.
    ASSERT_NE(second, first);
    // The figures are drawn before the key is read, so the wait that takes the switching-off Alt+9
    // still refreshes them.
    EXPECT_EQ(GetKey(), kKeyAlt9);
    EXPECT_EQ(RowText(2, 60, 19), second);

    // Off: the last figures stay, no longer refreshed.
    HeapRelease(block, 5000);
    EXPECT_EQ(GetKey() & 0xFF, 'z');
    EXPECT_EQ(RowText(2, 60, 19), second);
  }
}

TEST_F(KeyReaderTest, MemorySwitchLastsAcrossCallsUntilReset) {
  Start("\x1b" "9a");
  EXPECT_EQ(GetKey(), kKeyAlt9);
  EXPECT_EQ(GetKey() & 0xFF, 'a');
  EXPECT_EQ(RowText(2, 60, 19), MemoryFigures());

  Start("b");  // KeyReaderReset: the figures are off again
  FillScreen();
  EXPECT_EQ(GetKey() & 0xFF, 'b');
  EXPECT_EQ(CharAt(2, 60), PatternChar(2, 60));
}

TEST_F(KeyReaderTest, FunctionOneOnlyRingsTheBell) {
  // F1 and Alt+F1 are not returned, and the box's keys that follow are.
  Start("\x1bOP\x1b[1;3P\x1bOPq\x1b");
  FillScreen();
  // One call swallows all three bell sequences and comes back with the q.
  EXPECT_EQ(GetKey() & 0xFF, 'q');
  EXPECT_EQ(GetKey(), kKeyEsc);
}

TEST_F(KeyReaderTest, OtherKeysAreReturnedAsRead) {
  Start("a\x1b" "8\x1b");
  EXPECT_EQ(GetKey() & 0xFF, 'a');
  EXPECT_EQ(GetKey(), kKeyAlt8);
  // The dump is complete by the time Alt+8 is returned: 102 lines of 160 characters and CR LF.
  EXPECT_EQ(ReadFile("SCREEN.SCR").size(), 102u * 162);
  EXPECT_EQ(GetKey(), kKeyEsc);
}

TEST_F(KeyReaderTest, CtrlBreakEndsTheProgram) {
  Start("\x03");
  EXPECT_EXIT(
      {
        FillScreen();
        GetKey();
      },
      testing::ExitedWithCode(kExitCtrlBreak), "");
}

}  // namespace
}  // namespace morax
