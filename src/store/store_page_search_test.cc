#include "store/store_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store/store_page_test_support.h"
#include "store/store_test_support.h"

namespace morax::store_test {
namespace {

TEST_F(StorePageTest, FixedSearchFindsTheFirstEqualSlot) {
  StorePage& page = NewFixed();
  for (const char* key : {"A", "B", "B", "C"}) {
    page.ToEnd();
    const auto entry = FixedEntry(key, std::to_string(page.Count() + 1));
    page.Insert(entry.data(), 33);
  }
  EXPECT_TRUE(page.Search(KeyOnly("B").data()));
  EXPECT_EQ(page.Current(), 2);
  EXPECT_FALSE(page.Search(KeyOnly("D").data()));
  EXPECT_EQ(page.Current(), 4);
}

// The bisection within a page finds the first entry not before the key, from any lower end,
// over entries of many lengths (the variable page counts each place on from the last) and
// over runs of equal keys, whatever place is guessed; the cursor and the stamp stay as they
// were.
TEST_F(StorePageTest, FirstNotBeforeIsTheFirstEntryThatIsNotBeforeTheKey) {
  for (bool fixed : {false, true}) {
    SCOPED_TRACE(fixed);
    StorePage& page = fixed ? NewFixed() : NewVariable();
    // Keys k00, k02, k02, k04, ...: even numbers, every fourth one twice.
    std::vector<std::string> keys;
    for (int i = 0; i < 40; ++i) {
      const std::string key = Cat({"k", i < 5 ? "0" : "", std::to_string(2 * i)});
      for (int n = 0; n < (i % 4 == 1 ? 2 : 1); ++n) {
        keys.push_back(key);
        page.ToEnd();
        const auto entry = fixed ? FixedEntry(key, "p")
                                 : VariableEntry(key, std::string(static_cast<size_t>(i % 7), 'x'));
        ASSERT_TRUE(page.Insert(entry.data(), static_cast<uint16_t>(entry.size())));
      }
    }
    const auto count = static_cast<int16_t>(keys.size());
    std::vector<int16_t> offsets(static_cast<size_t>(page.Capacity()) + 1);
    if (!fixed) page.EntryOffsets(offsets.data());
    page.SetCurrent(3);
    const int32_t stamp = page.Stamp();
    for (int n = -1; n <= 81; ++n) {
      const std::string key = Cat({"k", n >= 0 && n < 10 ? "0" : "", std::to_string(n)});
      const int16_t expected = static_cast<int16_t>(
          std::lower_bound(keys.begin(), keys.end(), key) - keys.begin() + 1);
      if (expected > count) continue;  // entry high must not be before the key
      for (int16_t low = 1; low <= expected; low = static_cast<int16_t>(low + 3)) {
        EXPECT_EQ(page.FirstNotBefore(KeyOnly(key).data(), low, count), expected)
            << key << " from " << low;
        // A guess right on the answer, before it, after it, at either end or outside the
        // range only saves work: the answer stays.
        for (int16_t guess = 0; guess <= count + 1; ++guess) {
          const StorePage::NotBefore found =
              page.FindNotBefore(KeyOnly(key).data(), low, count, guess);
          EXPECT_EQ(found.entry, expected) << key << " from " << low << " guessing " << guess;
          // The entry as EntryAt finds it, and its order as Compare gives it when told.
          const uint8_t* entry;
          uint16_t len;
          page.EntryAt(expected, entry, len);
          EXPECT_EQ(found.p, entry) << key << " from " << low << " guessing " << guess;
          EXPECT_EQ(found.len, len) << key << " from " << low << " guessing " << guess;
          if (found.order != StorePage::NotBefore::kOrderUnknown) {
            EXPECT_EQ(found.order, page.Compare(entry, KeyOnly(key).data()))
                << key << " from " << low << " guessing " << guess;
          }
          // By the key's code (the test keys are short enough to be told apart by it), inline
          // where no length is counted, the same entry.
          const StorePage::NotBefore coded = page.FindNotBeforeByCode(
              LengthPrefixedKeyCode(KeyOnly(key).data()), low, count, guess,
              fixed ? nullptr : offsets.data());
          EXPECT_EQ(coded.entry, expected) << key << " from " << low << " guessing " << guess;
          EXPECT_EQ(coded.p, entry) << key << " from " << low << " guessing " << guess;
          EXPECT_EQ(coded.len, len) << key << " from " << low << " guessing " << guess;
          if (coded.order != StorePage::NotBefore::kOrderUnknown) {
            EXPECT_EQ(coded.order, page.Compare(entry, KeyOnly(key).data()))
                << key << " from " << low << " guessing " << guess;
          }
          if (!fixed) {
            // Told where every entry stands, the page finds the same entry.
            const StorePage::NotBefore placed =
                page.FindNotBefore(KeyOnly(key).data(), low, count, guess, offsets.data());
            EXPECT_EQ(placed.entry, expected) << key << " from " << low << " guessing " << guess;
            EXPECT_EQ(placed.p, entry) << key << " from " << low << " guessing " << guess;
            EXPECT_EQ(placed.len, len) << key << " from " << low << " guessing " << guess;
            if (placed.order != StorePage::NotBefore::kOrderUnknown) {
              EXPECT_EQ(placed.order, page.Compare(entry, KeyOnly(key).data()))
                  << key << " from " << low << " guessing " << guess;
            }
          }
        }
      }
    }
    EXPECT_EQ(page.Current(), 3);
    EXPECT_EQ(page.Stamp(), stamp);
  }
}

// Walking on from an entry gives every later entry as counting its place would, on a page of
// entries of many lengths, each inserted in the middle, until it takes no more, and on a page
// of fixed slots.
TEST_F(StorePageTest, EntryAfterWalksTheEntriesEntryAtFinds) {
  for (bool fixed : {false, true}) {
    SCOPED_TRACE(fixed);
    StorePage& page = fixed ? NewFixed() : NewVariable();
    for (int i = 0; page.Count() < page.Capacity(); ++i) {
      page.SetCurrent(static_cast<int16_t>(page.Count() / 2));
      const std::string payload(static_cast<size_t>(i % 9), static_cast<char>('a' + i % 26));
      const auto entry = fixed ? FixedEntry("k", payload) : VariableEntry("k", payload);
      if (!page.Insert(entry.data(), static_cast<uint16_t>(entry.size()))) break;
    }
    ASSERT_GT(page.Count(), 2);
    for (int16_t from = 1; from < page.Count(); ++from) {
      const uint8_t* p;
      uint16_t len;
      page.EntryAt(from, p, len);
      for (int16_t k = from; k < page.Count(); ++k) {
        page.EntryAfter(k, p, len);
        const uint8_t* expected;
        uint16_t expected_len;
        page.EntryAt(static_cast<int16_t>(k + 1), expected, expected_len);
        ASSERT_EQ(p, expected) << "entry " << k + 1 << " walked from " << from;
        ASSERT_EQ(len, expected_len) << "entry " << k + 1 << " walked from " << from;
      }
    }
  }
}

}  // namespace
}  // namespace morax::store_test
