// Page kinds, entries and a run environment for the store's tests: the two page shapes the
// program uses (167 variable entries in 1696 bytes, 61 fixed entries of 33 bytes) ordered by a
// length-prefixed key, and a fixture that gives each test a fresh heap, bitmap, clock,
// registry and page cache in a scratch current directory.
#ifndef MORAX_STORE_STORE_TEST_SUPPORT_H_
#define MORAX_STORE_STORE_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "memory/heap.h"
#include "memory/memory_reserve.h"
#include "platform/scratch_directory_test_support.h"
#include "screen/screen_start.h"
#include "store/block_bitmap.h"
#include "store/directory_node.h"
#include "store/keyed_store.h"
#include "store/page_cache.h"
#include "store/store_page.h"
#include "store/swap_file.h"

namespace morax::store_test {

constexpr int kKeyField = 11;  // length byte and up to 10 characters

// Texts joined by appending (the optimiser mistakes "literal" + string for an overlap).
inline std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out.append(part);
  return out;
}

// Entries start with a length-prefixed key; bytes are compared unsigned, a prefix is smaller.
inline int16_t CompareTestKeys(const void* a, const void* b) {
  const auto* x = static_cast<const uint8_t*>(a);
  const auto* y = static_cast<const uint8_t*>(b);
  const int n = x[0] < y[0] ? x[0] : y[0];
  for (int i = 1; i <= n; ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  if (x[0] == y[0]) return 0;
  return x[0] < y[0] ? -1 : 1;
}

// The code CompareTestKeys orders by: the characters padded with zeros, then the length.
// REQUIRES: the key has at most 10 characters, as every key the tests make.
inline OrderCode CodeTestKey(const void* entry) {
  const auto* key = static_cast<const uint8_t*>(entry);
  uint8_t padded[10] = {};
  for (int i = 0; i < key[0] && i < 10; ++i) padded[i] = key[1 + i];
  uint64_t high = 0;
  for (int i = 0; i < 8; ++i) high = high << 8 | padded[i];
  return OrderCode{high, (uint64_t{padded[8]} << 8 | padded[9]) << 8 | key[0]};
}

class TestVariablePage : public VariablePage {
 public:
  TestVariablePage() : VariablePage(167, 1696) {}
  int16_t Compare(const void* a, const void* b) override { return CompareTestKeys(a, b); }
};

class TestFixedPage : public FixedPage {
 public:
  TestFixedPage() : FixedPage(61, 33) {}
  int16_t Compare(const void* a, const void* b) override { return CompareTestKeys(a, b); }
};

inline StorePage* NewTestVariablePage() { return MakeStorePage<TestVariablePage>(); }
inline StorePage* NewTestFixedPage() { return MakeStorePage<TestFixedPage>(); }

// An entry as bytes: the key field, then the payload as a length-prefixed text (variable
// entries end there; fixed entries are padded with zeros to 33 bytes).
inline std::vector<uint8_t> VariableEntry(std::string_view key, std::string_view payload) {
  std::vector<uint8_t> entry(kKeyField, 0);
  entry[0] = static_cast<uint8_t>(key.size());
  std::memcpy(entry.data() + 1, key.data(), key.size());
  entry.push_back(static_cast<uint8_t>(payload.size()));
  entry.insert(entry.end(), payload.begin(), payload.end());
  return entry;
}

inline std::vector<uint8_t> FixedEntry(std::string_view key, std::string_view payload) {
  std::vector<uint8_t> entry = VariableEntry(key, payload);
  entry.resize(33, 0);
  return entry;
}

inline std::vector<uint8_t> KeyOnly(std::string_view key) { return VariableEntry(key, ""); }

// The payload text of an entry made above.
inline std::string PayloadOf(const uint8_t* entry) {
  return std::string(reinterpret_cast<const char*>(entry) + kKeyField + 1, entry[kKeyField]);
}

inline std::string PayloadOf(const std::vector<uint8_t>& entry) { return PayloadOf(entry.data()); }

// Node number n (from 1) of a store's chain, and a reference in it.
inline DirectoryNode* NodeOf(const KeyedStore& store, int node_number) {
  auto* node = const_cast<DirectoryNode*>(store.first_node());
  for (int i = 1; node != nullptr && i < node_number; ++i) node = node->next_node;
  return node;
}

inline PageRef& RefOf(const KeyedStore& store, int node_number, int ref_number) {
  return NodeOf(store, node_number)->Ref(ref_number);
}

inline int NodeCount(const KeyedStore& store) {
  int n = 0;
  for (const DirectoryNode* node = store.first_node(); node != nullptr; node = node->next_node) ++n;
  return n;
}

// Every entry of a store in store order, read with Seek and Next.
inline std::vector<std::vector<uint8_t>> AllEntries(KeyedStore& store) {
  std::vector<std::vector<uint8_t>> out;
  if (store.Count() == 0) return out;
  store.Seek(1);
  do {
    uint8_t* p;
    uint16_t len;
    store.CurrentEntry(p, len, false);
    out.emplace_back(p, p + len);
  } while (store.Next());
  return out;
}

// The counts a store keeps about itself agree with its pages: each reference's count with its
// page, each node's total with its references, the store's count with the nodes. Loads every
// page, so it may swap.
inline void ExpectConsistentCounts(KeyedStore& store) {
  int64_t sum = 0;
  for (int n = 1; n <= NodeCount(store); ++n) {
    DirectoryNode* node = NodeOf(store, n);
    int64_t node_sum = 0;
    ASSERT_GE(node->count, 1);
    ASSERT_LE(node->count, 49);
    for (int i = 1; i <= node->count; ++i) {
      StorePage& page = node->LoadPage(i);
      ASSERT_EQ(page.Count(), node->Ref(i).entry_count) << "node " << n << " ref " << i;
      ASSERT_GT(page.Count(), 0) << "a page is never empty";
      ASSERT_FALSE(node->Ref(i).pinned);
      node_sum += node->Ref(i).entry_count;
    }
    ASSERT_EQ(node_sum, node->total) << "node " << n;
    sum += node_sum;
  }
  ASSERT_EQ(sum, store.Count());
}

// Swaps pages but never reports: a refusal is answered at once.
inline bool SwapOnlyHandler(bool, bool, uint16_t) { return SwapOutOnePage(); }

// The same, but first works out the victim by looking at every reference of every store
// (registry order, chain order, the first of equal stamps) and fails the test when the page
// cache takes another page.
inline bool ScanCheckingSwapHandler(bool, bool, uint16_t) {
  const DirectoryNode* victim_node = nullptr;
  int victim_ref = 0;
  int32_t best = 2147483647;
  for (const KeyedStore* store = StoreRegistry(); store != nullptr; store = store->registry_next()) {
    for (const DirectoryNode* node = store->first_node(); node != nullptr; node = node->next_node) {
      for (int i = 1; i <= node->count; ++i) {
        const PageRef& ref = node->Ref(i);
        if (ref.page == nullptr || ref.pinned || ref.page->Stamp() >= best) continue;
        best = ref.page->Stamp();
        victim_node = node;
        victim_ref = i;
      }
    }
  }
  const bool swapped = SwapOutOnePage();
  EXPECT_EQ(swapped, victim_node != nullptr);
  if (victim_node != nullptr) {
    EXPECT_EQ(victim_node->Ref(victim_ref).page, nullptr) << "another page was taken";
  }
  return swapped;
}

// A fresh run in a scratch directory: heap of the given size, reserve, bitmap, clock,
// registry and page cache at their start, the swap file going to the current directory.
class StoreRun : public ::testing::Test {
 protected:
  void StartRun(uint32_t heap_bytes, LowMemoryHook handler = SwapOnlyHandler) {
    ResetStoreRegistry();
    PageCacheReset();
    HeapStart(heap_bytes);
    MemoryReserveStart();
    InstallLowMemoryHandler(handler);
    InitBlockBitmap();
    ResetAccessClock();
    SetSwapPath("");
    ScreenStartDetached();
  }

  void SetUp() override {
    // A death test's child joins the parent's directory, where the parent reads what it wrote.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    scratch_.emplace(std::string(test->test_suite_name()) + "." + test->name(),
                     testing::internal::InDeathTestChild());
    StartRun(kDefaultHeapBytes);
  }

  void TearDown() override {
    PageCacheReset();
    ResetStoreRegistry();
    scratch_.reset();
  }

  static bool SwapFileExists() { return std::filesystem::exists("KVSWAP.TMP"); }

 private:
  std::optional<ScratchDirectory> scratch_;
};

}  // namespace morax::store_test

#endif  // MORAX_STORE_STORE_TEST_SUPPORT_H_
