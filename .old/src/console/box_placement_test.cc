#include "console/box_placement.h"

#include <gtest/gtest.h>

namespace morax {
namespace {

class BoxPlacementTest : public testing::Test {
 protected:
  void SetUp() override { SetNextBoxPosition({0, 0}); }
  void TearDown() override { SetNextBoxPosition({0, 0}); }
};

TEST_F(BoxPlacementTest, PlacesBoxesOfThreeRows) {
  const struct {
    BoxPosition next;  // row 0: none set
    int width;
    BoxPosition expected;
  } cases[] = {
      // Centred a little below the middle: title of 11 + 6 for a short message.
      {{0, 0}, 17, {13, 32}},
      {{0, 0}, 42, {13, 19}},
      {{0, 0}, 72, {13, 4}},
      // The widest box that fits ends at column 78.
      {{0, 0}, 78, {13, 1}},
      {{0, 0}, 77, {13, 2}},
      {{0, 0}, 1, {13, 40}},
      // The fatal-error position.
      {{18, 4}, 66, {18, 4}},
      {{18, 4}, 67, {18, 4}},
      // Pushed back so that the box ends at row 25 and before column 79 at most.
      {{24, 4}, 10, {22, 4}},
      {{23, 10}, 10, {22, 10}},
      {{22, 10}, 10, {22, 10}},
      {{18, 70}, 10, {18, 69}},
      {{18, 69}, 10, {18, 69}},
      {{5, 4}, 76, {5, 3}},
      // Boxes too wide for the screen still start on it.
      {{0, 0}, 80, {13, 1}},
      {{0, 0}, 82, {13, 1}},
  };
  for (const auto& c : cases) {
    SetNextBoxPosition(c.next);
    const BoxPosition place = PlaceBox(3, c.width);
    EXPECT_EQ(place.row, c.expected.row) << c.next.row << "," << c.next.column << " w=" << c.width;
    EXPECT_EQ(place.column, c.expected.column)
        << c.next.row << "," << c.next.column << " w=" << c.width;
  }
}

TEST_F(BoxPlacementTest, TallerBoxesMoveUp) {
  const struct {
    int height;
    BoxPosition expected;
  } cases[] = {{1, {14, 30}}, {4, {12, 30}}, {5, {12, 30}}, {24, {1, 30}}, {25, {1, 30}}};
  for (const auto& c : cases) {
    const BoxPosition place = PlaceBox(c.height, 20);
    EXPECT_EQ(place.row, c.expected.row) << c.height;
    EXPECT_EQ(place.column, c.expected.column) << c.height;
  }
}

TEST_F(BoxPlacementTest, SetPositionServesOneBoxOnly) {
  SetNextBoxPosition({18, 4});
  EXPECT_EQ(NextBoxPosition().row, 18);
  EXPECT_EQ(PlaceBox(3, 66).row, 18);
  EXPECT_EQ(NextBoxPosition().row, 0);
  EXPECT_EQ(NextBoxPosition().column, 0);
  const BoxPosition second = PlaceBox(3, 66);
  EXPECT_EQ(second.row, 13);
  EXPECT_EQ(second.column, 7);
}

}  // namespace
}  // namespace morax
