/*
 * Checks the order in which blocks are handed out, how numbers map to bits, and the limits at both
 * ends. The first test works on the one program-wide bitmap and so begins with InitBlockBitmap;
 * the others build their own, and no state passes between them.
 */
#include "store/block_bitmap.h"

#include <gtest/gtest.h>

namespace morax {
namespace {

TEST(BlockBitmapTest, HandsOutTheLowestFreeBlockUpTo3200) {
  InitBlockBitmap();
  BlockBitmap& bitmap = ProgramBlockBitmap();
  for (int expected = 1; expected <= 3200; ++expected) {
    uint16_t block = 0;
    ASSERT_TRUE(bitmap.Allocate(block));
    ASSERT_EQ(block, expected);
  }
  uint16_t block = 77;
  EXPECT_FALSE(bitmap.Allocate(block));
  EXPECT_FALSE(bitmap.FindFirstClear(block));
  // Clears the same static object that the reference above names, so block 1 is free again.
  InitBlockBitmap();
  EXPECT_TRUE(ProgramBlockBitmap().Allocate(block));
  EXPECT_EQ(block, 1) << "a new bitmap starts empty";
}

TEST(BlockBitmapTest, BlocksMapToBitsFromTheLowEndOfEachWord) {
  struct Case {
    uint16_t block;
    int word;
    uint16_t bit;
  };
  const Case cases[] = {{1, 0, 0x0001}, {16, 0, 0x8000}, {17, 1, 0x0001}, {3200, 199, 0x8000}};
  for (const Case& c : cases) {
    BlockBitmap bitmap;
    bitmap.Init(200);
    bitmap.Set(c.block);
    EXPECT_TRUE(bitmap.Test(c.block));
    // These numbers sit at the edges of words, where a shift by one would show.
    for (uint16_t other : {1, 16, 17, 3200}) {
      if (other != c.block) {
        EXPECT_FALSE(bitmap.Test(other)) << c.block << " set " << other;
      }
    }
    // The first free block skips exactly the one taken.
    uint16_t first = 0;
    ASSERT_TRUE(bitmap.FindFirstClear(first));
    EXPECT_EQ(first, c.block == 1 ? 2 : 1);
  }
}

TEST(BlockBitmapTest, GapsAreFilledFirst) {
  BlockBitmap bitmap;
  bitmap.Init(200);
  // 17 and 33 are the first blocks of words 1 and 2, so each gap lies just past a word boundary.
  for (uint16_t block = 1; block <= 40; ++block) {
    if (block != 17 && block != 33) bitmap.Set(block);
  }
  uint16_t block = 0;
  ASSERT_TRUE(bitmap.Allocate(block));
  EXPECT_EQ(block, 17);
  ASSERT_TRUE(bitmap.Allocate(block));
  EXPECT_EQ(block, 33);
  ASSERT_TRUE(bitmap.Allocate(block));
  EXPECT_EQ(block, 41);
}

TEST(BlockBitmapTest, NumbersOutsideTheBitmapChangeNothing) {
  BlockBitmap bitmap;
  bitmap.Init(200);
  bitmap.Set(0);
  // 200 words end at block 3200, so this is the first number past them.
  bitmap.Set(3201);
  uint16_t block = 0;
  ASSERT_TRUE(bitmap.FindFirstClear(block));
  EXPECT_EQ(block, 1);
  for (uint16_t i = 1; i <= 3200; ++i) ASSERT_FALSE(bitmap.Test(i)) << i;
  // A smaller bitmap ends sooner.
  bitmap.Init(1);
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(bitmap.Allocate(block));
  EXPECT_FALSE(bitmap.Allocate(block));
}

}  // namespace
}  // namespace morax
