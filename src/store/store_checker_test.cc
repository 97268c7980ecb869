#include "store/store_checker.h"

#include <gtest/gtest.h>

#include <string>

#include "store/keyed_store_test_support.h"
#include "store/store_test_support.h"

namespace morax::store_test {
namespace {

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

}  // namespace
}  // namespace morax::store_test
