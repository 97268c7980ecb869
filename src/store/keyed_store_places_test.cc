#include "store/keyed_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "store/keyed_store_test_support.h"
#include "store/store_checker.h"
#include "store/store_test_support.h"

namespace morax::store_test {
namespace {

// Three entries to a page, so that a store reaches more pages than it keeps place tables
// for with few entries; with room for a fourth by bytes, so that a page is full by count.
constexpr int kEntriesPerPage = 3;

class ThreeEntryPage : public VariablePage {
 public:
  ThreeEntryPage() : VariablePage(kEntriesPerPage, 4 * 40) {}
  int16_t Compare(const void* a, const void* b) override { return CompareTestKeys(a, b); }
};

StorePage* NewThreeEntryPage() { return MakeStorePage<ThreeEntryPage>(); }

class KeyedStorePlacesTest : public KeyedStoreTest {
 protected:
  // Entry i's payload: its number padded to a length that varies from entry to entry, so
  // that two pages mostly have their entries in other places and a page searched by another
  // page's places finds the wrong entry.
  static std::string Payload(int i) {
    return Cat({std::to_string(i), std::string(i * 7 % 17, '.')});
  }

  // The blocks of the store's pages in store order.
  static std::vector<uint16_t> PageBlocks(const KeyedStore& store) {
    std::vector<uint16_t> blocks;
    for (const DirectoryNode* node = store.first_node(); node != nullptr; node = node->next_node) {
      for (int i = 1; i <= node->count; ++i) blocks.push_back(node->Ref(i).block);
    }
    return blocks;
  }
};

// Once every place table is in use, a page searched once goes without one, a page searched
// twice in a row has the oldest one made anew for it, round and round past the last table,
// and the page that lost its table is searched by its own entries again; a split frees the
// tables of the pages it touches, and those are taken first. Every look-up finds its own
// entry throughout, and every table kept is its page's.
TEST_F(KeyedStorePlacesTest, TablesAreMadeAnewInTurnOnceAllAreInUse) {
  constexpr int kTables = static_cast<int>(KeyedStore::kPlaceTables);
  constexpr int kPages = kTables + 2;
  for (bool coded : {false, true}) {
    SCOPED_TRACE(coded ? "coded" : "compared");
    // Room for every page: no swapping, so each search reads only the page its key is in.
    StartRun(static_cast<uint32_t>(kPages + 64) * kPageObjectBytes);
    VariableStore store(64, NewThreeEntryPage, 0, coded);
    for (int i = 0; i < kPages * kEntriesPerPage; ++i) {
      const auto entry = VariableEntry(NumberedKey(i), Payload(i));
      ASSERT_TRUE(store.StoreInsert(entry.data(), static_cast<uint16_t>(entry.size())));
    }
    const std::vector<uint16_t> blocks = PageBlocks(store);
    ASSERT_EQ(blocks.size(), static_cast<size_t>(kPages));
    // A look-up of page p's second or third entry reads the page and asks for its places.
    const auto look_up = [&](int page, int entry) {
      const int i = page * kEntriesPerPage + entry - 1;
      EXPECT_EQ(Find(store, NumberedKey(i)), Payload(i)) << "page " << page;
    };

    for (int page = 0; page < kPages; ++page) look_up(page, 2);
    for (int page = 0; page < kPages; ++page) {
      EXPECT_EQ(store.KnownEntryOffsets(blocks[page]) != nullptr, page < kTables) << page;
    }
    ASSERT_EQ(BrokenStoreRule(), "");

    // Twice each, in an order where every page searched lost its table to the one before;
    // more of them than there are tables, so that the turn comes round to the first again.
    int previous = -1;
    int page = kTables;
    for (int n = 0; n < kTables + 8; ++n, page = (page + 1) % kPages) {
      ASSERT_EQ(store.KnownEntryOffsets(blocks[page]), nullptr) << page;
      look_up(page, 2);
      look_up(page, 3);
      ASSERT_NE(store.KnownEntryOffsets(blocks[page]), nullptr) << page;
      if (previous >= 0) {
        ASSERT_NE(store.KnownEntryOffsets(blocks[previous]), nullptr) << "not the oldest taken";
      }
      previous = page;
    }
    ASSERT_EQ(BrokenStoreRule(), "");

    // A key between page 10's first two entries splits it; the freed tables go to pages
    // searched once.
    const auto entry = VariableEntry(Cat({NumberedKey(10 * kEntriesPerPage), "+"}), "split");
    ASSERT_TRUE(store.StoreInsert(entry.data(), static_cast<uint16_t>(entry.size())));
    ASSERT_EQ(PageBlocks(store).size(), static_cast<size_t>(kPages + 1));
    const int searched_once = page;  // the next that lost its table
    ASSERT_EQ(store.KnownEntryOffsets(blocks[searched_once]), nullptr);
    look_up(searched_once, 2);
    EXPECT_NE(store.KnownEntryOffsets(blocks[searched_once]), nullptr);
    for (int other = 0; other < kPages; ++other) look_up(other, 3);
    EXPECT_EQ(BrokenStoreRule(), "");
  }
}

}  // namespace
}  // namespace morax::store_test
