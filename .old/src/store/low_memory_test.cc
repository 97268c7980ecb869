/*
 * Checks the low-memory handler through real shortages: a run starts with a small heap and the
 * handler installed, then an allocation larger than the free space makes CheckMemory call it. The
 * tests cover the report's figures, a refusal with and without the stop flag, and the swapping of
 * pages until a request fits. Heap sizes are chosen so that the 580-byte reserve counts in the
 * outcome.
 */
#include "store/low_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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
    // The hole is taken first so that releasing it later leaves one free block at the front: with
    // 10000 and 4000, 6000 bytes stay taken and both figures read 4000. A hole of 0 leaves the
    // heap full.
    void* front = c.hole > 0 ? HeapAllocate(c.hole) : nullptr;
    ASSERT_NE(HeapAllocate(c.arena - c.hole), nullptr);
    if (front != nullptr) HeapRelease(front, c.hole);
    EXPECT_EQ(LowMemoryReport(c.size), c.expected);
  }
  HeapStart(10000);
  void* a = HeapAllocate(3000);
  void* b = HeapAllocate(1000);
  HeapRelease(a, 3000);
  (void)b;
  // Free: the 3008 bytes of a's block and the 5984 behind b's 1008.
  EXPECT_EQ(LowMemoryReport(65535), "Minnet fullt 8992 5984 vill ha 65535");
}

// The request needs 6400 + 580 bytes, more than the whole heap. SwapOutOnePage opens the file
// before it looks for a victim, so an empty file is left even though no page went.
TEST_F(LowMemoryTest, ShortageWithoutPagesCreatesTheSwapFileAndReportsInTheMessageBox) {
  StartRun(4096, LowMemoryHandler);
  ASSERT_FALSE(SwapFileExists());
  // A non-null start value shows that a refusal clears the pointer.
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
  EXPECT_EXIT(CheckMemory(2048, true), ::testing::ExitedWithCode(3),
              "Minnet fullt 2048 2048 vill ha 2048");
}

int handler_calls = 0;
bool CountingLowMemoryHandler(bool stop, bool report, uint16_t size) {
  ++handler_calls;
  return LowMemoryHandler(stop, report, size);
}

// Each retry of the check costs one page, the least recently used first, and the swapping
// ends as soon as the request fits; no report is shown.
TEST_F(LowMemoryTest, ShortageSwapsOutOldestPagesOneByOneUntilTheRequestFits) {
  StartRun(48 * 1024, CountingLowMemoryHandler);
  VariableStore store(9, 92, NewTestVariablePage);
  // 7919 shares no factor with 2000, so the keys are all different and arrive in scattered order.
  for (int i = 0; i < 2000 && TotalFree() > 3000; ++i) {
    const auto entry = VariableEntry(Cat({"K", std::to_string(i * 7919 % 2000)}), std::string(30, 's'));
    store.StoreInsert(entry.data(), static_cast<uint16_t>(entry.size()));
  }
  // The present pages, oldest first.
  std::vector<std::pair<int32_t, uint16_t>> present;  // stamp, block
  for (int n = 1; n <= NodeCount(store); ++n) {
    const DirectoryNode* node = NodeOf(store, n);
    for (int i = 1; i <= node->count; ++i) {
      const PageRef& ref = node->Ref(i);
      // The block is noted because it still identifies the page after eviction, when the page
      // pointer is null.
      if (ref.page != nullptr) present.emplace_back(ref.page->Stamp(), ref.block);
    }
  }
  std::sort(present.begin(), present.end());
  ASSERT_GE(present.size(), 8u);
  ASSERT_LT(LargestFreeBlock(), 6400u + 580);

  // Calls made while the store was being filled must not count.
  handler_calls = 0;
  void* buffer = nullptr;
  ASSERT_TRUE(AllocateChecked(buffer, 6400, false));
  ASSERT_GE(handler_calls, 3) << "6400 bytes and the reserve need at least three pages";
  EXPECT_EQ(MemoryReserve(), 580);
  // Exactly the oldest pages went, as many as there were retries.
  for (size_t k = 0; k < present.size(); ++k) {
    bool gone = true;
    for (int n = 1; n <= NodeCount(store); ++n) {
      const DirectoryNode* node = NodeOf(store, n);
      for (int i = 1; i <= node->count; ++i) {
        if (node->Ref(i).block == present[k].second) gone = node->Ref(i).page == nullptr;
      }
    }
    // The request succeeded, so each handler call answered true and stands for one page. After 3
    // calls, entries 0 to 2 must be gone and entry 3 onwards still present.
    EXPECT_EQ(gone, k < static_cast<size_t>(handler_calls)) << "page " << k << " by age";
  }
}

TEST_F(LowMemoryTest, HandlerWithoutReportOnlySwaps) {
  StartRun(4096, LowMemoryHandler);
  // Without a report, even a set stop flag must not end the program; the handler just answers
  // false when no page can go.
  EXPECT_FALSE(LowMemoryHandler(true, false, 2048));
  EXPECT_EQ(MemoryReserve(), 580);
}

}  // namespace
}  // namespace morax::store_test
