/*
 * Checks what a heap shortage leads to, first the report's figures on heaps laid out by hand, then
 * the swap file, the reserve and the fatal exit in runs started with LowMemoryHandler.
 */
#include "store/low_memory.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "store/store_test_support.h"

namespace morax::store_test {
namespace {

class LowMemoryTest : public StoreRun {};

TEST_F(LowMemoryTest, ReportGivesBothFiguresAndTheRequestInFullDecimal) {
  struct Case {
    uint32_t arena;
    uint32_t hole;  // released at the front after the whole arena was taken in pieces
    uint16_t size;
    const char* expected;
  };
  const Case cases[] = {
      {10000, 4000, 2048, "Minnet fullt 4000 4000 vill ha 2048"},
      {327680, 0, 6400, "Minnet fullt 0 0 vill ha 6400"},
      {65536, 16, 512, "Minnet fullt 16 16 vill ha 512"},
  };
  for (const Case& c : cases) {
    HeapStart(c.arena);
    // Taken first and released last, the front piece becomes the only hole, so the total and the
    // largest block agree.
    void* front = c.hole > 0 ? HeapAllocate(c.hole) : nullptr;
    ASSERT_NE(HeapAllocate(c.arena - c.hole), nullptr);
    if (front != nullptr) HeapRelease(front, c.hole);
    EXPECT_EQ(LowMemoryReport(c.size), c.expected);
  }
  HeapStart(10000);
  // Sizes round up to 16 bytes, and b keeps the two holes apart, so the figures differ: the total
  // first, then the largest block.
  void* a = HeapAllocate(3000);
  void* b = HeapAllocate(1000);
  HeapRelease(a, 3000);
  (void)b;
  // Free: the 3008 bytes of a's block and the 5984 behind b's 1008.
  EXPECT_EQ(LowMemoryReport(65535), "Minnet fullt 8992 5984 vill ha 65535");
}

TEST_F(LowMemoryTest, ShortageWithoutPagesCreatesTheSwapFileAndReportsInTheMessageBox) {
  StartRun(4096, LowMemoryHandler);
  ASSERT_FALSE(SwapFileExists());
  // Starts non-null so that the check below shows a failed call clearing it.
  void* buffer = reinterpret_cast<void*>(1);
  EXPECT_FALSE(AllocateChecked(buffer, 6400, false));
  EXPECT_EQ(buffer, nullptr);
  EXPECT_TRUE(SwapFileExists());
  EXPECT_EQ(std::filesystem::file_size("KVSWAP.TMP"), 0u);
  EXPECT_EQ(MemoryReserve(), 580) << "the reserve is back after the box";
  EXPECT_EQ(TotalFree(), 4096u) << "the box gave its window back";
}

TEST_F(LowMemoryTest, ShortageUnderAStopFlagIsFatal) {
  StartRun(2048, LowMemoryHandler);
  // The request equals the one free block of 2048 bytes and still counts as a shortage.
  EXPECT_EXIT(CheckMemory(2048, true), ::testing::ExitedWithCode(3),
              "Minnet fullt 2048 2048 vill ha 2048");
}

TEST_F(LowMemoryTest, HandlerWithoutReportOnlySwaps) {
  StartRun(4096, LowMemoryHandler);
  // The run holds no page to put out, so the handler returns false.
  EXPECT_FALSE(LowMemoryHandler(true, false, 2048));
  EXPECT_EQ(MemoryReserve(), 580);
}

}  // namespace
}  // namespace morax::store_test
