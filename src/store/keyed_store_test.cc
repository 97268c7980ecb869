#include "store/keyed_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "store/keyed_store_test_support.h"
#include "store/store_test_support.h"

namespace morax::store_test {
namespace {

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

}  // namespace
}  // namespace morax::store_test
