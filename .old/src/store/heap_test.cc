/*
 * Exercises the arena through its public calls: where blocks are placed, how released ones merge,
 * and what the free figures say. The heap is one static object shared by the whole process, so
 * each test begins with HeapStart at a size of its own.
 */
#include "store/heap.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morax {
namespace {

TEST(HeapTest, FreshArenaIsOneFreeBlock) {
  HeapStart(4096);
  EXPECT_EQ(LargestFreeBlock(), 4096u);
  EXPECT_EQ(TotalFree(), 4096u);
  void* all = HeapAllocate(4096);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(LargestFreeBlock(), 0u);
  EXPECT_EQ(HeapAllocate(1), nullptr);
  HeapRelease(all, 4096);
  EXPECT_EQ(LargestFreeBlock(), 4096u);
}

TEST(HeapTest, BlocksAreAlignedAndDoNotOverlap) {
  HeapStart(1024);
  std::vector<uint8_t*> blocks;
  for (uint32_t size : {1u, 7u, 16u, 33u, 100u}) {
    auto* p = static_cast<uint8_t*>(HeapAllocate(size));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
    for (uint32_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(size);
    blocks.push_back(p);
  }
  // Checked only after all blocks are written: each is filled with its own size, so an overlap
  // would leave a foreign value in an earlier block.
  const uint32_t sizes[] = {1, 7, 16, 33, 100};
  for (size_t b = 0; b < blocks.size(); ++b) {
    for (uint32_t i = 0; i < sizes[b]; ++i) ASSERT_EQ(blocks[b][i], sizes[b]);
  }
}

// Three neighbours released in every order always merge back into one block.
TEST(HeapTest, ReleasedNeighboursMergeWhateverTheOrder) {
  const int orders[][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& order : orders) {
    // Exactly three blocks and the tail. The tail stays allocated, so the merged run can be no
    // longer than 1536 bytes.
    HeapStart(3 * 512 + 256);
    void* blocks[3];
    for (void*& b : blocks) b = HeapAllocate(512);
    void* tail = HeapAllocate(256);
    ASSERT_NE(tail, nullptr);
    ASSERT_EQ(TotalFree(), 0u);
    uint32_t released = 0;
    for (int i : order) {
      HeapRelease(blocks[i], 512);
      released += 512;
      EXPECT_EQ(TotalFree(), released);
    }
    EXPECT_EQ(LargestFreeBlock(), 3u * 512) << order[0] << order[1] << order[2];
  }
}

TEST(HeapTest, FirstFitTakesTheLowestBlockThatIsLargeEnough) {
  HeapStart(4096);
  auto* a = static_cast<uint8_t*>(HeapAllocate(256));
  void* b = HeapAllocate(256);
  auto* c = static_cast<uint8_t*>(HeapAllocate(1024));
  void* d = HeapAllocate(256);
  ASSERT_NE(d, nullptr);
  HeapRelease(a, 256);
  HeapRelease(c, 1024);
  // Free now: 256 at a, 1024 at c, 2304 at the end; the largest is the tail.
  EXPECT_EQ(TotalFree(), 256u + 1024 + 2304);
  EXPECT_EQ(LargestFreeBlock(), 2304u);
  EXPECT_EQ(HeapAllocate(512), c) << "the block at c is the first that fits";
  // The 256 bytes at a were too small for 512 but take this one. What is left there is again too
  // small for the next 512, which goes to the second half of c's old 1024.
  EXPECT_EQ(HeapAllocate(200), a);
  void* e = HeapAllocate(512);
  EXPECT_EQ(e, c + 512) << "the rest of c's block comes next";
  (void)b;
}

TEST(HeapTest, RestartForgetsEverything) {
  HeapStart(2048);
  ASSERT_NE(HeapAllocate(2000), nullptr);
  // The 2000 bytes above are never released; the new arena counts none of them.
  HeapStart(8192);
  EXPECT_EQ(TotalFree(), 8192u);
  EXPECT_EQ(LargestFreeBlock(), 8192u);
}

TEST(HeapTest, ReleasingFreeMemoryStopsAtOnce) {
  HeapStart(1024);
  void* p = HeapAllocate(64);
  HeapRelease(p, 64);
  // The first release merged the block into a single free run from offset 0, so the second finds
  // its own offset already free. EXPECT_DEATH runs the call in a child process and matches the
  // message on stderr.
  EXPECT_DEATH(HeapRelease(p, 64), "release of free memory");
}

}  // namespace
}  // namespace morax
