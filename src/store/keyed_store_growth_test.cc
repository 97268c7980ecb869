#include "store/keyed_store.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "store/keyed_store_test_support.h"
#include "store/store_test_support.h"

namespace morax::store_test {
namespace {

// Ascending keys fill every page to 61 and every node to 49 references: the insertion point
// behind the last entry makes an empty page, and an empty node, instead of splitting.
TEST_F(KeyedStoreTest, AscendingInsertsFillPagesAndNodesCompletely) {
  StartRun(8 * 1024 * 1024);
  FixedStore store(33, NewTestFixedPage);
  const int entries = 49 * 61 + 61 + 1;
  FillAscending(store, entries, 1);
  ASSERT_EQ(NodeCount(store), 2);
  DirectoryNode* first = NodeOf(store, 1);
  ASSERT_EQ(first->count, 49);
  for (int i = 1; i <= 49; ++i) ASSERT_EQ(first->Ref(i).entry_count, 61) << i;
  DirectoryNode* second = NodeOf(store, 2);
  ASSERT_EQ(second->count, 2);
  EXPECT_EQ(second->Ref(1).entry_count, 61);
  EXPECT_EQ(second->Ref(2).entry_count, 1);
  EXPECT_EQ(second->total, 62);
  ExpectConsistentCounts(store);
}

TEST_F(KeyedStoreTest, InsertBehindAFullPageInTheMiddleStartsAnEmptyPageThere) {
  FixedStore store(33, NewTestFixedPage);
  FillAscending(store, 3 * 61);  // three full pages, keys 0 .. 1820 in steps of 10
  const uint16_t third_block = RefOf(store, 1, 3).block;
  // Sorts right behind the last entry of page 1 (key 600).
  Insert(store, NumberedKey(605), "new");
  DirectoryNode* node = NodeOf(store, 1);
  ASSERT_EQ(node->count, 4);
  EXPECT_EQ(node->Ref(1).entry_count, 61);
  EXPECT_EQ(node->Ref(2).entry_count, 1);
  EXPECT_EQ(node->Ref(3).entry_count, 61);
  EXPECT_EQ(node->Ref(4).entry_count, 61);
  EXPECT_EQ(node->Ref(2).block, 4) << "the new page's reference stands behind the full one";
  EXPECT_EQ(node->Ref(4).block, third_block) << "later references moved up";
  EXPECT_EQ(Find(store, NumberedKey(605)), "new");
  ExpectConsistentCounts(store);
}

TEST_F(KeyedStoreTest, PageSplitInTheMiddleOfANode) {
  FixedStore store(33, NewTestFixedPage);
  FillAscending(store, 3 * 61);
  Insert(store, NumberedKey(615), "new");  // inside page 2, between its 1st and 2nd entry
  DirectoryNode* node = NodeOf(store, 1);
  ASSERT_EQ(node->count, 4);
  EXPECT_EQ(node->Ref(2).entry_count, 31) << "30 kept, the new one inserted low";
  EXPECT_EQ(node->Ref(3).entry_count, 31);
  EXPECT_EQ(node->Ref(3).block, 4);
  std::vector<std::string> expected;
  for (int i = 0; i < 3 * 61; ++i) {
    expected.push_back(std::to_string(i * 10));
    if (i == 61) expected.push_back("new");
  }
  EXPECT_EQ(Payloads(store), expected);
  ExpectConsistentCounts(store);
}

// A full node whose current page is full splits into 24 and 25 references; the cursor goes
// with the upper half when its reference was the 25th or later.
TEST_F(KeyedStoreTest, FullNodeSplitsIntoTwentyFourAndTwentyFive) {
  struct Case {
    int page;  // the full page the key goes into
    int first_count;
    int second_count;
  };
  const Case cases[] = {{1, 25, 25}, {24, 25, 25}, {25, 24, 26}, {49, 24, 26}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Cat({"page ", std::to_string(c.page)}));
    StartRun(8 * 1024 * 1024);
    FixedStore store(33, NewTestFixedPage);
    FillAscending(store, 49 * 61);
    ASSERT_EQ(NodeCount(store), 1);
    // A key between the first two entries of the page.
    const int base = (c.page - 1) * 61;
    Insert(store, NumberedKey(base * 10 + 5), "new");
    ASSERT_EQ(NodeCount(store), 2);
    EXPECT_EQ(NodeOf(store, 1)->count, c.first_count);
    EXPECT_EQ(NodeOf(store, 2)->count, c.second_count);
    EXPECT_EQ(Find(store, NumberedKey(base * 10 + 5)), "new");
    ExpectConsistentCounts(store);
    const std::vector<std::string> order = Payloads(store);
    ASSERT_EQ(order.size(), 49u * 61 + 1);
    EXPECT_EQ(order[base + 1], "new");
  }
}

// Memory taken away before a node split, handed back by a handler that first swaps out
// every page it may: the page under the cursor must be the one that stays.
struct Ballast {
  std::vector<std::pair<void*, uint32_t>> blocks;
  int handler_calls = 0;

  void TakeAllBut(uint32_t keep_below) {
    while (LargestFreeBlock() >= keep_below) {
      const uint32_t size = LargestFreeBlock();
      blocks.emplace_back(HeapAllocate(size), size);
    }
  }
  void GiveBack() {
    for (auto [p, size] : blocks) HeapRelease(p, size);
    blocks.clear();
  }
};
Ballast* ballast = nullptr;

bool SwapEverythingThenGiveBack(bool, bool, uint16_t) {
  ++ballast->handler_calls;
  while (SwapOutOnePage()) {
  }
  ballast->GiveBack();
  return true;
}

TEST_F(KeyedStoreTest, PageUnderTheCursorStaysWhileANodeIsMade) {
  for (int page : {10, 30}) {
    SCOPED_TRACE(Cat({"page ", std::to_string(page)}));
    StartRun(8 * 1024 * 1024);
    FixedStore store(33, NewTestFixedPage);
    FillAscending(store, 49 * 61);
    // Every page written once and gone: what the search loads next is clean.
    while (SwapOutOnePage()) {
    }
    const int base = (page - 1) * 61;
    const auto entry = FixedEntry(NumberedKey(base * 10 + 5), "new");
    ASSERT_FALSE(store.Search(entry.data()));
    Ballast taken;
    ballast = &taken;
    taken.TakeAllBut(kNodeCheckBytes + kMemoryReserveBytes);
    InstallLowMemoryHandler(SwapEverythingThenGiveBack);
    ASSERT_TRUE(store.InsertAtCursor(entry.data(), 33));
    ballast = nullptr;
    EXPECT_EQ(taken.handler_calls, 1);
    ASSERT_EQ(NodeCount(store), 2);
    const std::vector<std::string> order = Payloads(store);
    ASSERT_EQ(order.size(), 49u * 61 + 1);
    EXPECT_EQ(order[base], std::to_string(base * 10));
    EXPECT_EQ(order[base + 1], "new");
    ExpectConsistentCounts(store);
  }
}

TEST_F(KeyedStoreTest, The65536thPageIsAnInternalError) {
  FixedStore store(33, NewTestFixedPage);
  uint16_t block;
  for (int i = 0; i < 65534; ++i) ASSERT_TRUE(ProgramBlockBitmap().Allocate(block));
  Insert(store, "A", "last page");  // takes block 65535
  EXPECT_EQ(RefOf(store, 1, 1).block, 65535);
  EXPECT_EXIT(FillAscending(store, 62), ::testing::ExitedWithCode(3), "Internt fel 9913");
}

TEST_F(KeyedStoreTest, RefusedMemoryStopsTheStore) {
  // Room for the node's check, not for the page's with its reserve.
  StartRun(kPageBytes + 500, DefaultLowMemoryHandler);
  FixedStore store(33, NewTestFixedPage);
  EXPECT_EXIT(Insert(store, "A", "a"), ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace morax::store_test
