#include "store/store_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "store/store_test_support.h"

namespace morax::store_test {
namespace {

class StorePageTest : public StoreRun {
 protected:
  void TearDown() override {
    for (StorePage* page : pages_) page->Done();
    StoreRun::TearDown();
  }

  StorePage& NewVariable() { return Keep(NewTestVariablePage()); }
  StorePage& NewFixed() { return Keep(NewTestFixedPage()); }

  // Entry k of a page as bytes, read the way the store reads it.
  static std::vector<uint8_t> EntryAt(StorePage& page, int16_t k) {
    page.SetCurrent(k);
    uint8_t* p;
    uint16_t len;
    page.GetCurrent(p, len);
    return std::vector<uint8_t>(p, p + len);
  }

  // The payloads of all entries, in page order.
  static std::vector<std::string> Payloads(StorePage& page) {
    std::vector<std::string> out;
    for (int16_t k = 1; k <= page.Count(); ++k) out.push_back(PayloadOf(EntryAt(page, k)));
    return out;
  }

  // Fills a page with entries "e1", "e2", ... appended in order.
  static void FillInOrder(StorePage& page, int n, size_t payload_bytes = 1) {
    for (int i = 1; i <= n; ++i) {
      page.ToEnd();
      const std::string payload = Cat({"e", std::to_string(i)});
      const auto entry = page.EntrySize() == 0
                             ? VariableEntry("k", payload + std::string(payload_bytes, '.'))
                             : FixedEntry("k", payload);
      ASSERT_TRUE(page.Insert(entry.data(), static_cast<uint16_t>(entry.size()))) << i;
    }
  }

 private:
  StorePage& Keep(StorePage* page) {
    EXPECT_NE(page, nullptr);
    pages_.push_back(page);
    return *page;
  }

  std::vector<StorePage*> pages_;
};

uint16_t Le16(const uint8_t* image, int at) { return image[at] | image[at + 1] << 8; }
uint32_t Le32(const uint8_t* image, int at) {
  return Le16(image, at) | static_cast<uint32_t>(Le16(image, at + 2)) << 16;
}

// An image read back from a record is only read through its counts once they hold: a shape
// that does not fit in the page, counts past it or a length table that does not add up to
// BytesUsed would send the reads outside the 2048 bytes.
TEST_F(StorePageTest, ImageCountsOutOfTheirBoundsAreTold) {
  struct Case {
    const char* what;
    int at;        // the header field spoiled
    int16_t value;
  };
  const Case variable_cases[] = {
      {"a capacity past the page", 0, 30000},   {"a negative capacity", 0, -1},
      {"a byte capacity past the page", 4, 2040}, {"a count past the capacity", 6, 30000},
      {"a negative count", 6, -1},              {"more bytes used than the lengths", 8, 1},
      {"a cursor past the capacity", 10, 30000},
  };
  const Case fixed_cases[] = {
      {"a capacity past the page", 0, 100}, {"bytes used on a fixed page", 8, 1},
  };
  for (bool fixed : {false, true}) {
    StorePage& page = fixed ? NewFixed() : NewVariable();
    FillInOrder(page, 3);
    std::vector<uint8_t> image(page.image(), page.image() + kPageBytes);
    ASSERT_TRUE(ImageCountsInBounds(image.data()));
    for (const Case& c : fixed ? std::span<const Case>(fixed_cases)
                               : std::span<const Case>(variable_cases)) {
      SCOPED_TRACE(c.what);
      std::vector<uint8_t> spoiled = image;
      const auto old_value = static_cast<int16_t>(Le16(spoiled.data(), c.at));
      const auto value = static_cast<uint16_t>(c.at == 8 ? old_value + c.value : c.value);
      spoiled[c.at] = static_cast<uint8_t>(value);
      spoiled[c.at + 1] = static_cast<uint8_t>(value >> 8);
      EXPECT_FALSE(ImageCountsInBounds(spoiled.data()));
    }
  }
}

TEST_F(StorePageTest, VariableImageHoldsHeaderLengthTableAndPackedContents) {
  StorePage& page = NewVariable();
  const auto first = VariableEntry("B", "xy");   // 14 bytes
  const auto second = VariableEntry("A", "");    // 12 bytes, inserted before the first
  ASSERT_TRUE(page.Insert(first.data(), 14));
  page.ToStart();
  ASSERT_TRUE(page.Insert(second.data(), 12));
  const uint8_t* image = page.image();
  EXPECT_EQ(Le16(image, 0), 167);
  EXPECT_EQ(Le16(image, 2), 0);
  EXPECT_EQ(Le16(image, 4), 1696);
  EXPECT_EQ(Le16(image, 6), 2);
  EXPECT_EQ(Le16(image, 8), 26);
  EXPECT_EQ(Le16(image, 10), 1);
  EXPECT_EQ(static_cast<int32_t>(Le32(image, 12)), AccessClock());
  EXPECT_EQ(Le16(image, 18), 12);
  EXPECT_EQ(Le16(image, 20), 14);
  const int contents = 18 + 2 * 167;
  EXPECT_EQ(0, std::memcmp(image + contents, second.data(), 12));
  EXPECT_EQ(0, std::memcmp(image + contents + 12, first.data(), 14));
}

TEST_F(StorePageTest, FixedImageHoldsSlotsBackToBack) {
  StorePage& page = NewFixed();
  const auto a = FixedEntry("A", "1");
  const auto c = FixedEntry("C", "3");
  const auto b = FixedEntry("B", "2");
  page.Insert(a.data(), 33);
  page.Insert(c.data(), 33);
  page.SetCurrent(1);
  page.Insert(b.data(), 33);
  const uint8_t* image = page.image();
  EXPECT_EQ(Le16(image, 0), 61);
  EXPECT_EQ(Le16(image, 2), 33);
  EXPECT_EQ(Le16(image, 4), 0);
  EXPECT_EQ(Le16(image, 6), 3);
  EXPECT_EQ(Le16(image, 8), 0);
  EXPECT_EQ(Le16(image, 10), 2);
  EXPECT_EQ(0, std::memcmp(image + 18, a.data(), 33));
  EXPECT_EQ(0, std::memcmp(image + 18 + 33, b.data(), 33));
  EXPECT_EQ(0, std::memcmp(image + 18 + 66, c.data(), 33));
  // The two kinds carry different tags.
  EXPECT_NE(Le16(image, 16), Le16(NewVariable().image(), 16));
}

// Where an insert lands, for both kinds: cursor 0 in an empty page, cursor 0 in front of
// entries, the middle, and behind the last.
TEST_F(StorePageTest, InsertGoesRightAfterTheCursorAndMovesOntoTheNewEntry) {
  struct Case {
    int16_t cursor;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {0, {"new", "e1", "e2", "e3"}},
      {1, {"e1", "new", "e2", "e3"}},
      {2, {"e1", "e2", "new", "e3"}},
      {3, {"e1", "e2", "e3", "new"}},
  };
  for (bool variable : {true, false}) {
    for (const Case& c : cases) {
      StorePage& page = variable ? NewVariable() : NewFixed();
      FillInOrder(page, 3, 0);
      page.SetCurrent(c.cursor);
      const auto entry = variable ? VariableEntry("k", "new") : FixedEntry("k", "new");
      ASSERT_TRUE(page.Insert(entry.data(), static_cast<uint16_t>(entry.size())));
      EXPECT_EQ(page.Current(), c.cursor + 1);
      EXPECT_EQ(page.Count(), 4);
      EXPECT_EQ(Payloads(page), c.expected) << "variable " << variable << " cursor " << c.cursor;
    }
  }
  StorePage& empty = NewVariable();
  const auto only = VariableEntry("k", "only");
  ASSERT_TRUE(empty.Insert(only.data(), static_cast<uint16_t>(only.size())));
  EXPECT_EQ(empty.Current(), 1);
  EXPECT_EQ(empty.BytesUsed(), static_cast<int16_t>(only.size()));
}

TEST_F(StorePageTest, VariablePageIsFullAtItsByteCapacityNotOneByteBeyond) {
  // 16 entries of 100 bytes leave 96 bytes of the 1696.
  for (int extra : {0, 1}) {
    StorePage& page = NewVariable();
    std::vector<uint8_t> hundred(100, 'x');
    hundred[0] = 1;
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(page.Insert(hundred.data(), 100));
    std::vector<uint8_t> rest(96 + extra, 'y');
    rest[0] = 1;
    std::vector<uint8_t> snapshot(page.image(), page.image() + kPageBytes);
    const bool fits = page.Insert(rest.data(), static_cast<uint16_t>(rest.size()));
    EXPECT_EQ(fits, extra == 0);
    if (fits) {
      EXPECT_EQ(page.BytesUsed(), 1696);
      EXPECT_EQ(EntryAt(page, 17), rest);
    } else {
      EXPECT_EQ(0, std::memcmp(page.image(), snapshot.data(), kPageBytes)) << "refusal changed the page";
    }
  }
}

TEST_F(StorePageTest, PagesAreFullByCountEvenWithBytesLeft) {
  struct Case {
    bool variable;
    int capacity;
  };
  for (const Case c : {Case{true, 167}, Case{false, 61}}) {
    StorePage& page = c.variable ? NewVariable() : NewFixed();
    // 167 variable entries of 10 bytes take 1670 of the 1696.
    const auto entry = c.variable ? std::vector<uint8_t>(10, 0) : FixedEntry("k", "");
    for (int i = 0; i < c.capacity; ++i) {
      ASSERT_TRUE(page.Insert(entry.data(), static_cast<uint16_t>(entry.size()))) << i;
    }
    EXPECT_FALSE(page.Insert(entry.data(), static_cast<uint16_t>(entry.size())));
    EXPECT_EQ(page.Count(), c.capacity);
    if (c.variable) {
      EXPECT_LT(page.BytesUsed(), page.ByteCapacity());
    }
  }
}

TEST_F(StorePageTest, InsertBeforeZeroLengthEntriesKeepsEveryLength) {
  StorePage& page = NewVariable();
  const std::vector<uint16_t> lengths = {0, 12, 0, 0, 13, 0};
  for (uint16_t len : lengths) {
    page.ToEnd();
    const auto entry = VariableEntry("k", std::string(len == 0 ? 0 : len - 12, 'p'));
    ASSERT_TRUE(page.Insert(entry.data(), len));
  }
  // In front of the first zero-length entry, and in front of the run of two.
  for (int16_t cursor : {0, 3}) {
    page.SetCurrent(cursor);
    const auto entry = VariableEntry("k", "zz");
    ASSERT_TRUE(page.Insert(entry.data(), 14));
  }
  const std::vector<uint16_t> expected = {14, 0, 12, 14, 0, 0, 13, 0};
  ASSERT_EQ(page.Count(), static_cast<int16_t>(expected.size()));
  int32_t sum = 0;
  for (int16_t k = 1; k <= page.Count(); ++k) {
    EXPECT_EQ(EntryAt(page, k).size(), expected[k - 1]) << "entry " << k;
    sum += expected[k - 1];
  }
  EXPECT_EQ(page.BytesUsed(), sum);
  EXPECT_EQ(PayloadOf(EntryAt(page, 4)), "zz");
  EXPECT_EQ(EntryAt(page, 7), VariableEntry("k", "p"));
}

// A page of 61 entries split with the cursor on 30, 31 and the last entry; a variable page
// of 60 split the same way.
TEST_F(StorePageTest, SplitMovesTheUpperHalfAndTellsWhereTheCursorWent) {
  struct Case {
    bool variable;
    int count;
    int16_t cursor;
    bool stays;
    int16_t kept;
    int16_t new_current;
  };
  const Case cases[] = {
      {false, 61, 30, true, 30, 0},  {false, 61, 31, false, 30, 1},
      {false, 61, 61, false, 61, 0}, {false, 61, 0, true, 30, 0},
      {true, 60, 30, true, 30, 0},   {true, 60, 31, false, 30, 1},
      {true, 60, 60, false, 60, 0},  {true, 61, 45, false, 30, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Cat({"variable ", std::to_string(c.variable), " cursor ", std::to_string(c.cursor)}));
    StorePage& page = c.variable ? NewVariable() : NewFixed();
    StorePage& upper = c.variable ? NewVariable() : NewFixed();
    FillInOrder(page, c.count, 3);
    const std::vector<std::string> all = Payloads(page);
    const int16_t used = page.BytesUsed();
    page.SetCurrent(c.cursor);
    EXPECT_EQ(page.Split(upper), c.stays);
    EXPECT_EQ(upper.Current(), c.new_current);
    if (c.stays) {
      EXPECT_EQ(page.Current(), c.cursor);
    }
    ASSERT_EQ(page.Count(), c.kept);
    ASSERT_EQ(upper.Count(), c.count - c.kept);
    std::vector<std::string> joined = Payloads(page);
    const std::vector<std::string> moved = Payloads(upper);
    joined.insert(joined.end(), moved.begin(), moved.end());
    EXPECT_EQ(joined, all);
    EXPECT_EQ(page.BytesUsed() + upper.BytesUsed(), used);
  }
}

TEST_F(StorePageTest, OrdinalsWalkThroughConsecutivePages) {
  StorePage& page = NewFixed();
  FillInOrder(page, 5);
  int32_t n = 8;
  EXPECT_FALSE(page.GoToOrdinal(n));
  EXPECT_EQ(n, 3);
  EXPECT_EQ(page.Current(), 5);
  n = 5;
  EXPECT_TRUE(page.GoToOrdinal(n));
  EXPECT_EQ(page.Current(), 5);
  EXPECT_FALSE(page.Next());
  page.SetCurrent(4);
  EXPECT_TRUE(page.Next());
  EXPECT_EQ(page.Current(), 5);
  EXPECT_FALSE(NewFixed().Next());
}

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

// What a page read back from the swap file is held to before the store uses its counts.
TEST_F(StorePageTest, CountsOutOfTheirBoundsAreSeen) {
  struct Case {
    const char* what;
    bool variable;
    int at;          // field offset in the image
    int16_t value;   // written there
  };
  const Case cases[] = {
      {"Count above Capacity", true, 6, 168},
      {"negative Count", false, 6, -1},
      {"Count below the entries the lengths hold", true, 6, 9},
      {"BytesUsed beyond ByteCapacity", true, 8, 1697},
      {"BytesUsed not the lengths' sum", true, 8, 30},
      {"BytesUsed in a fixed page", false, 8, 1},
      {"cursor past Capacity", false, 10, 62},
      {"negative cursor", true, 10, -1},
      {"a length past the contents", true, 18, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StorePage& page = c.variable ? NewVariable() : NewFixed();
    FillInOrder(page, 10);
    ASSERT_TRUE(page.CountsInBounds());
    page.image()[c.at] = static_cast<uint8_t>(c.value);
    page.image()[c.at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(c.value) >> 8);
    EXPECT_FALSE(page.CountsInBounds());
  }
  // A cursor left past Count by a split is sound.
  StorePage& page = NewFixed();
  FillInOrder(page, 10);
  page.SetCurrent(40);
  EXPECT_TRUE(page.CountsInBounds());
}

TEST_F(StorePageTest, EveryAccessStampsWithANewClockValue) {
  StorePage& a = NewFixed();
  StorePage& b = NewVariable();
  EXPECT_EQ(a.Stamp(), 0);
  EXPECT_EQ(b.Stamp(), 0);
  const int32_t start = AccessClock();
  FillInOrder(a, 2);  // each insert reads its new slot once
  EXPECT_EQ(a.Stamp(), start + 2);
  FillInOrder(b, 1);
  EXPECT_EQ(b.Stamp(), start + 3);
  EntryAt(a, 1);
  EXPECT_EQ(a.Stamp(), start + 4);
  EXPECT_EQ(AccessClock(), start + 4);
  a.ToStart();
  a.Next();
  EXPECT_EQ(a.Stamp(), start + 4) << "moving the cursor is no access";
}

TEST_F(StorePageTest, DoneGivesTheMemoryBack) {
  const uint32_t before = TotalFree();
  StorePage* page = NewTestFixedPage();
  ASSERT_NE(page, nullptr);
  EXPECT_LE(TotalFree(), before - kPageBytes);
  page->Done();
  EXPECT_EQ(TotalFree(), before);
}

TEST_F(StorePageTest, UnusedOperationsAreInternalErrors) {
  struct Case {
    const char* name;
    void (*call)(StorePage&);
    const char* report;
  };
  const Case cases[] = {
      {"slot 4", [](StorePage& p) { p.UnusedSlot4(nullptr); }, "Internt fel 9902"},
      {"slot 7", [](StorePage& p) { p.UnusedSlot7(nullptr); }, "Internt fel 9905"},
      {"variable search", [](StorePage& p) { p.Search(nullptr); }, "Internt fel 9907"},
  };
  for (const Case& c : cases) {
    StorePage& page = NewVariable();
    EXPECT_EXIT(c.call(page), ::testing::ExitedWithCode(3), c.report) << c.name;
  }
}

TEST_F(StorePageTest, FactoryRefusesWhenTheCheckFails) {
  StartRun(kPageBytes + 500, DefaultLowMemoryHandler);
  EXPECT_EQ(NewTestFixedPage(), nullptr);
  StartRun(kPageBytes + kMemoryReserveBytes + 16, DefaultLowMemoryHandler);
  StorePage* page = NewTestFixedPage();
  ASSERT_NE(page, nullptr);
  page->Done();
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
