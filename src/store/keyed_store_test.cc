#include "store/keyed_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "store/store_checker.h"
#include "store/store_test_support.h"

namespace morax::store_test {
namespace {

class KeyedStoreTest : public StoreRun {
 protected:
  static void Insert(FixedStore& store, const std::string& key, const std::string& payload) {
    const auto entry = FixedEntry(key, payload);
    ASSERT_TRUE(store.StoreInsert(entry.data()));
  }

  static void Insert(VariableStore& store, const std::string& key, const std::string& payload) {
    const auto entry = VariableEntry(key, payload);
    ASSERT_TRUE(store.StoreInsert(entry.data(), static_cast<uint16_t>(entry.size())));
  }

  // Appends behind the last entry whatever its key: builds a store in a chosen order.
  static void Append(KeyedStore& store, const std::vector<uint8_t>& entry) {
    store.Seek(store.Count());
    ASSERT_TRUE(store.InsertAtCursor(entry.data(), static_cast<uint16_t>(entry.size())));
  }

  static std::vector<std::string> Payloads(KeyedStore& store) {
    std::vector<std::string> out;
    for (const auto& entry : AllEntries(store)) out.push_back(PayloadOf(entry));
    return out;
  }

  static std::string Find(KeyedStore& store, const std::string& key) {
    std::vector<uint8_t> dest(92, 0xEE);
    if (!store.StoreFind(KeyOnly(key).data(), dest.data(), dest.size())) return "<none>";
    return PayloadOf(dest);
  }

  // Keys "K000000", "K000001", ... sort in the order of their numbers.
  static std::string NumberedKey(int i) {
    std::string digits = std::to_string(i);
    return Cat({"K", std::string(6 - digits.size(), '0'), digits});
  }

  // Ascending inserts of n entries K000000 (payload "0") upwards, with a gap of `step` keys.
  static void FillAscending(FixedStore& store, int n, int step = 10) {
    for (int i = 0; i < n; ++i) Insert(store, NumberedKey(i * step), std::to_string(i * step));
  }
};

TEST_F(KeyedStoreTest, FirstInsertMakesNodeReferenceAndPage) {
  FixedStore store(33, NewTestFixedPage);
  EXPECT_FALSE(store.Search(KeyOnly("A").data()));
  EXPECT_EQ(store.first_node(), nullptr);
  Insert(store, "A", "first");
  EXPECT_EQ(store.Count(), 1);
  ASSERT_EQ(NodeCount(store), 1);
  EXPECT_EQ(NodeOf(store, 1)->count, 1);
  EXPECT_EQ(RefOf(store, 1, 1).block, 1);
  EXPECT_TRUE(RefOf(store, 1, 1).dirty);
  EXPECT_EQ(Find(store, "A"), "first");
}

TEST_F(KeyedStoreTest, SearchLeavesTheCursorWhereTheNewEntryBelongs) {
  struct Case {
    std::vector<std::string> keys;  // inserted in this order
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {{"M", "Z"}, {"M", "Z"}},                 // larger key in a one-entry store
      {{"M", "A"}, {"A", "M"}},                 // smaller key: before entry 1
      {{"M", "A", "Z", "B", "Y"}, {"A", "B", "M", "Y", "Z"}},
      {{"B", "C", "A"}, {"A", "B", "C"}},       // before every entry
      {{"B", "A", "C"}, {"A", "B", "C"}},       // behind every entry
      {{"I9", "I10", "i1", "\x86"}, {"I10", "I9", "i1", "\x86"}},  // bytes, unsigned
  };
  for (const Case& c : cases) {
    StartRun(kDefaultHeapBytes);
    VariableStore store(92, NewTestVariablePage);
    for (const std::string& key : c.keys) Insert(store, key, key);
    EXPECT_EQ(Payloads(store), c.order);
  }
}

// With equal keys the probe order decides which one is met: the first entry, then the last,
// then the bisection; a new duplicate goes right behind the one met.
TEST_F(KeyedStoreTest, DuplicatesAreFoundInProbeOrderAndInsertedBehindTheOneFound) {
  // Store order: A1 A2 B3 B4 B5 C6 C7.
  const std::vector<std::pair<std::string, std::string>> layout = {
      {"A", "1"}, {"A", "2"}, {"B", "3"}, {"B", "4"}, {"B", "5"}, {"C", "6"}, {"C", "7"}};
  struct Case {
    std::string key;
    std::string found;                // what StoreFind yields
    std::vector<std::string> after;   // the order after a StoreInsert of key with payload "n"
  };
  const Case cases[] = {
      {"A", "1", {"1", "n", "2", "3", "4", "5", "6", "7"}},  // the first entry matches
      {"C", "7", {"1", "2", "3", "4", "5", "6", "7", "n"}},  // the last entry matches
      {"B", "4", {"1", "2", "3", "4", "n", "5", "6", "7"}},  // mid (1 + 7) / 2 = 4
      {"AA", "<none>", {"1", "2", "n", "3", "4", "5", "6", "7"}},
      {"0", "<none>", {"n", "1", "2", "3", "4", "5", "6", "7"}},
  };
  for (const Case& c : cases) {
    StartRun(kDefaultHeapBytes);
    VariableStore store(92, NewTestVariablePage);
    for (const auto& [key, payload] : layout) Append(store, VariableEntry(key, payload));
    EXPECT_EQ(Find(store, c.key), c.found) << c.key;
    Insert(store, c.key, "n");
    EXPECT_EQ(Payloads(store), c.after) << c.key;
  }
  // Six entries: the bisection between 1 and 6 probes 3, then 4 or 2, ...
  StartRun(kDefaultHeapBytes);
  VariableStore store(92, NewTestVariablePage);
  for (const char* p : {"1", "2", "3", "4", "5", "6"}) Append(store, VariableEntry(p[0] < '5' ? "B" : "C", p));
  Append(store, VariableEntry("A", "0"));  // out of order on purpose: never met first
  // Entries: B1 B2 B3 B4 C5 C6 A0. First probe B1 < C; last A0 < C: nothing found.
  EXPECT_EQ(Find(store, "C"), "<none>");
  EXPECT_EQ(Find(store, "B"), "1");
}

TEST_F(KeyedStoreTest, FindOfAnAbsentKeyLeavesTheDestinationAlone) {
  FixedStore store(33, NewTestFixedPage);
  std::vector<uint8_t> dest(33, 0x5A);
  EXPECT_FALSE(store.StoreFind(KeyOnly("X").data(), dest.data(), dest.size()));
  Insert(store, "A", "a");
  Insert(store, "C", "c");
  for (const char* key : {"0", "B", "D"}) {
    EXPECT_FALSE(store.StoreFind(KeyOnly(key).data(), dest.data(), dest.size())) << key;
    EXPECT_EQ(dest, std::vector<uint8_t>(33, 0x5A));
  }
}

TEST_F(KeyedStoreTest, CopyCurrentCopiesOnlyTheStoredBytes) {
  VariableStore store(92, NewTestVariablePage);
  Insert(store, "K", "abc");
  std::vector<uint8_t> dest(92, 0x77);
  ASSERT_TRUE(store.StoreFind(KeyOnly("K").data(), dest.data(), dest.size()));
  EXPECT_EQ(PayloadOf(dest), "abc");
  EXPECT_EQ(dest[15], 0x77) << "bytes behind the entry's 15 stay";
  EXPECT_EQ(dest[14], 'c');
  // A destination smaller than the entry gets only what it holds.
  std::vector<uint8_t> small(20, 0x77);
  store.CopyCurrent(small.data(), 12);
  EXPECT_EQ(small[11], 3) << "the payload's length byte";
  EXPECT_EQ(small[12], 0x77);
}

// A search for a key before every entry leaves the cursor before the first entry, where there
// is nothing to copy: a variable page would otherwise take its kind tag for a length.
TEST_F(KeyedStoreTest, NothingIsReadWhileTheCursorIsOnNoEntry) {
  VariableStore variable(92, NewTestVariablePage);
  FixedStore fixed(33, NewTestFixedPage);
  Insert(variable, "M", "m");
  Insert(fixed, "M", "m");
  KeyedStore* const stores[] = {&variable, &fixed};
  for (KeyedStore* store : stores) {
    ASSERT_FALSE(store->Search(KeyOnly("A").data()));
    std::vector<uint8_t> dest(92, 0x77);
    store->CopyCurrent(dest.data(), dest.size());
    EXPECT_EQ(dest, std::vector<uint8_t>(92, 0x77));
    uint8_t* p = nullptr;
    uint16_t len = 0;
    EXPECT_FALSE(store->CurrentEntry(p, len, false));
    store->SeekStart();
    EXPECT_FALSE(store->CurrentEntry(p, len, false));
    store->Seek(1);
    ASSERT_TRUE(store->CurrentEntry(p, len, false));
    EXPECT_EQ(PayloadOf(p), "m");
  }
}

// With every page out, a search reads back one page to judge the kept entries with (no page of
// the store being present) and the page that holds the key; every other page is passed by
// its kept first and last entry. Entries longer than the store's entry length are not kept,
// and the search then reads each page it passes, unless the store was told how much of an
// entry its Compare reads. Either way the same entry is found.
TEST_F(KeyedStoreTest, ProbesIntoAbsentPagesReadOnlyThePagesThatHoldTheAnswer) {
  struct Case {
    uint16_t entry_length;
    uint16_t key_bytes;  // told the store: its entries are kept cut to the key field
    bool fewer_reads;
  };
  for (const Case& c : {Case{92, 0, true}, Case{12, 0, false}, Case{12, kKeyField, true}}) {
    SCOPED_TRACE(c.entry_length + 1000 * c.key_bytes);
    StartRun(kDefaultHeapBytes);
    VariableStore store(c.entry_length, NewTestVariablePage, c.key_bytes);
    for (int i = 0; i < 1000; ++i) {
      const auto entry = VariableEntry(NumberedKey(i), Cat({"p", std::to_string(i)}));
      store.Seek(store.Count());
      ASSERT_TRUE(store.InsertAtCursor(entry.data(), static_cast<uint16_t>(entry.size())));
    }
    ASSERT_GE(NodeOf(store, 1)->count, 10);
    for (int key : {537, 3, 998}) {
      while (SwapOutOnePage()) {
      }
      ResetSwapCounts();
      EXPECT_EQ(Find(store, NumberedKey(key)), Cat({"p", std::to_string(key)}));
      if (c.fewer_reads) {
        EXPECT_LE(SwapCounts().pages_read, 2) << key;
      } else {
        EXPECT_GE(SwapCounts().pages_read, 4) << key;
      }
    }
  }
}

TEST_F(KeyedStoreTest, SeekClampsToTheEntries) {
  struct Case {
    int32_t n;
    std::string expected;  // entry under the cursor, or "before" for in front of entry 1
  };
  const Case cases[] = {{-3, "before"}, {0, "before"}, {1, "0"}, {62, "610"}, {200, "1990"},
                        {201, "1990"}, {100000, "1990"}};
  for (const Case& c : cases) {
    StartRun(kDefaultHeapBytes);
    FixedStore store(33, NewTestFixedPage);
    store.Seek(5);  // empty: nothing happens
    FillAscending(store, 200);
    store.Seek(c.n);
    // The insert lands right behind the cursor, whatever its key.
    const auto marker = FixedEntry("Z", "marker");
    ASSERT_TRUE(store.InsertAtCursor(marker.data(), 33));
    const std::vector<std::string> order = Payloads(store);
    const auto at = std::find(order.begin(), order.end(), "marker") - order.begin();
    EXPECT_EQ(at == 0 ? "before" : order[at - 1], c.expected) << c.n;
  }
}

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

TEST_F(KeyedStoreTest, NextWalksEveryEntryAcrossPagesAndNodes) {
  StartRun(8 * 1024 * 1024);
  FixedStore store(33, NewTestFixedPage);
  FillAscending(store, 50 * 61 + 7, 1);
  store.Seek(0);
  int seen = 0;
  while (store.Next()) {
    std::vector<uint8_t> dest(33);
    store.CopyCurrent(dest.data(), dest.size());
    ASSERT_EQ(PayloadOf(dest), std::to_string(seen));
    ++seen;
  }
  EXPECT_EQ(seen, store.Count());
}

TEST_F(KeyedStoreTest, RegistryHoldsStoresNewestFirstAndDropsADestroyedOne) {
  EXPECT_EQ(StoreRegistry(), nullptr);
  auto a = std::make_unique<FixedStore>(33, NewTestFixedPage);
  auto b = std::make_unique<VariableStore>(92, NewTestVariablePage);
  auto c = std::make_unique<FixedStore>(33, NewTestFixedPage);
  EXPECT_EQ(StoreRegistry(), c.get());
  EXPECT_EQ(c->registry_next(), b.get());
  EXPECT_EQ(b->registry_next(), a.get());
  EXPECT_EQ(a->registry_next(), nullptr);
  b.reset();
  EXPECT_EQ(c->registry_next(), a.get());
  c.reset();
  EXPECT_EQ(StoreRegistry(), a.get());
  a.reset();
  EXPECT_EQ(StoreRegistry(), nullptr);
}

TEST_F(KeyedStoreTest, The65536thPageIsAnInternalError) {
  FixedStore store(33, NewTestFixedPage);
  uint16_t block;
  for (int i = 0; i < 65534; ++i) ASSERT_TRUE(ProgramBlockBitmap().Allocate(block));
  Insert(store, "A", "last page");  // takes block 65535
  EXPECT_EQ(RefOf(store, 1, 1).block, 65535);
  EXPECT_EXIT(FillAscending(store, 62), ::testing::ExitedWithCode(3), "Internt fel 9913");
}

// Counts that no longer agree with the pages end the program rather than misplace a cursor.
TEST_F(KeyedStoreTest, BrokenCountsAreInternalErrors) {
  FixedStore store(33, NewTestFixedPage);
  FillAscending(store, 100);  // pages of 61 and 39
  DirectoryNode* node = NodeOf(store, 1);
  node->Ref(1).entry_count = 70;  // more than the page holds
  node->total = 109;
  EXPECT_EXIT(store.Seek(65), ::testing::ExitedWithCode(3), "Internt fel 9908");
  node->Ref(1).entry_count = 61;
  node->total = 110;  // more than the references hold
  EXPECT_EXIT(store.Seek(105), ::testing::ExitedWithCode(3), "Internt fel 9909");
}

// The searches trust the first and last entry the store keeps of each page; the checker
// tells when they are not the page's any more, present or read back from its record.
TEST_F(KeyedStoreTest, KeptEntriesThatAreNotThePagesAreABrokenRule) {
  for (bool out : {false, true}) {
    SCOPED_TRACE(out);
    StartRun(kDefaultHeapBytes);
    VariableStore store(92, NewTestVariablePage);
    for (const char* key : {"B", "C", "D"}) Insert(store, key, "x");
    ASSERT_EQ(BrokenStoreRule(), "");
    store.Seek(1);
    uint8_t* entry;
    uint16_t len;
    ASSERT_TRUE(store.CurrentEntry(entry, len, true));
    entry[1] = 'A';  // the key changed behind the store's back
    if (out) {
      while (SwapOutOnePage()) {
      }
      EXPECT_EQ(BrokenStoreRule(), "");
      EXPECT_NE(BrokenSwapRecord().find("kept first entry"), std::string::npos);
    } else {
      EXPECT_NE(BrokenStoreRule().find("kept first entry"), std::string::npos);
    }
  }
}

// The checker names what a reference or a node no longer agrees with.
TEST_F(KeyedStoreTest, ReferencesThatDisagreeAreBrokenRules) {
  struct Case {
    const char* what;
    void (*spoil)(DirectoryNode& node);
    const char* message;
  };
  const Case cases[] = {
      {"two references, one block", [](DirectoryNode& n) { n.Ref(2).block = n.Ref(1).block; },
       "belongs to two references"},
      {"a block the bitmap does not hold", [](DirectoryNode& n) { n.Ref(2).block = 60000; },
       "not taken in the bitmap"},
      {"an entry count that is not the page's",
       [](DirectoryNode& n) {
         --n.Ref(1).entry_count;
         --n.total;
       },
       "not its page's Count"},
      {"a Total that is not the sum", [](DirectoryNode& n) { ++n.total; }, "Total"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartRun(kDefaultHeapBytes);
    FixedStore store(33, NewTestFixedPage);
    FillAscending(store, 100);  // pages of 61 and 39
    ASSERT_EQ(BrokenStoreRule(), "");
    DirectoryNode* node = NodeOf(store, 1);
    const uint16_t blocks[] = {node->Ref(1).block, node->Ref(2).block};
    const auto first_count = node->Ref(1).entry_count;
    const auto total = node->total;
    c.spoil(*node);
    EXPECT_NE(BrokenStoreRule().find(c.message), std::string::npos) << BrokenStoreRule();
    // Put back, so that the store can be taken down.
    node->Ref(1).block = blocks[0];
    node->Ref(2).block = blocks[1];
    node->Ref(1).entry_count = first_count;
    node->total = total;
  }
}

TEST_F(KeyedStoreTest, RefusedMemoryStopsTheStore) {
  // Room for the node's check, not for the page's with its reserve.
  StartRun(kPageBytes + 500, DefaultLowMemoryHandler);
  FixedStore store(33, NewTestFixedPage);
  EXPECT_EXIT(Insert(store, "A", "a"), ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace morax::store_test
