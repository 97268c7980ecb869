/*
 * Checks that starting the console leaves every cell of the screen as it was, and that a reset
 * brings back the mono set and drops a pending box position.
 */
#include "console/attributes.h"

#include <gtest/gtest.h>

#include "console/box_placement.h"
#include "console/console_test_support.h"

namespace morax {
namespace {

using AttributesTest = ConsoleTest;

// Compares field by field, since neither struct defines an equality operator.
bool SameSet(const AttributeSet& a, const AttributeSet& b) {
  auto same = [](const BoxColours& x, const BoxColours& y) {
    return x.window == y.window && x.frame == y.frame && x.title == y.title;
  };
  return a.memory_attr == b.memory_attr && a.status_attr == b.status_attr &&
         same(a.message_colours, b.message_colours) && same(a.fatal_colours, b.fatal_colours) &&
         same(a.work_colours, b.work_colours);
}

TEST_F(AttributesTest, StartShowsNothing) {
  FillScreen();
  ConsoleStart();
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(CharAt(row, column), PatternChar(row, column)) << row << "," << column;
      ASSERT_EQ(AttrAt(row, column), PatternAttr(row, column)) << row << "," << column;
    }
  }
}

TEST_F(AttributesTest, ResetGoesBackToTheProgramStart) {
  EXPECT_TRUE(SameSet(ActiveAttributes(), MonoAttributes));
  ConsoleStart();
  // Assigning through the reference replaces the live set itself. The position set next is still
  // pending at the reset, because no box is placed in between to use it up.
  ActiveAttributes() = ColourAttributes;
  SetNextBoxPosition({18, 4});
  ConsoleReset();
  EXPECT_TRUE(SameSet(ActiveAttributes(), MonoAttributes));
  EXPECT_EQ(NextBoxPosition().row, 0);
  EXPECT_EQ(NextBoxPosition().column, 0);
}

}  // namespace
}  // namespace morax
