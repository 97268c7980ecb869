// The fixture of the keyed store's tests: inserts of the test entries, appends in a chosen
// order, look-ups by key and stores filled with numbered keys in a fresh run.
#ifndef MORAX_STORE_KEYED_STORE_TEST_SUPPORT_H_
#define MORAX_STORE_KEYED_STORE_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/keyed_store.h"
#include "store/store_test_support.h"

namespace morax::store_test {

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

}  // namespace morax::store_test

#endif  // MORAX_STORE_KEYED_STORE_TEST_SUPPORT_H_
