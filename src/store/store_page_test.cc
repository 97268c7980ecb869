/*
 * Drives single store pages of both kinds, variable and fixed, through inserting, splitting,
 * ordinal moves and stamping, and checks the raw 2048-byte image or the entries read back. Entries
 * count from 1 and the cursor may be 0, in front of the first; an insert lands behind the cursor,
 * so the tests place it first. Reading entries back moves the cursor and takes a clock value, so
 * cursor and stamp are checked before that. Pages from NewVariable and NewFixed are ended by the
 * fixture's TearDown, while those taken straight from the factory are ended by the test itself.
 */
#include "store/store_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "store/store_page_test_support.h"
#include "store/store_test_support.h"

namespace morax::store_test {
namespace {

TEST_F(StorePageTest, VariableImageHoldsHeaderLengthTableAndPackedContents) {
  StorePage& page = NewVariable();
  const auto first = VariableEntry("B", "xy");   // 14 bytes
  const auto second = VariableEntry("A", "");    // 12 bytes, inserted before the first
  ASSERT_TRUE(page.Insert(first.data(), 14));
  page.ToStart();
  ASSERT_TRUE(page.Insert(second.data(), 12));
  const uint8_t* image = page.image();
  // The header's 16-bit fields in order: capacity, entry size (0 on a variable page), byte
  // capacity, count, bytes used (14 + 12 = 26) and cursor, which is on the entry just put in
  // front.
  EXPECT_EQ(Le16(image, 0), 167);
  EXPECT_EQ(Le16(image, 2), 0);
  EXPECT_EQ(Le16(image, 4), 1696);
  EXPECT_EQ(Le16(image, 6), 2);
  EXPECT_EQ(Le16(image, 8), 26);
  EXPECT_EQ(Le16(image, 10), 1);
  // The second insert was the latest access in this run, so the page's stamp equals the clock.
  EXPECT_EQ(static_cast<int32_t>(Le32(image, 12)), AccessClock());
  EXPECT_EQ(Le16(image, 18), 12);
  EXPECT_EQ(Le16(image, 20), 14);
  // The contents start behind all 167 length slots, used or not: 18 + 334 = 352, and 352 + 1696
  // fills the 2048 bytes exactly.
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
  // With the cursor on "A" the new entry goes into slot 2, so "C" has to move up one slot, to
  // offset 18 + 66.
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
      // With no padding the variable payloads are plain "e1", "e2", "e3", so one expected list
      // serves both kinds.
      FillInOrder(page, 3, 0);
      page.SetCurrent(c.cursor);
      const auto entry = variable ? VariableEntry("k", "new") : FixedEntry("k", "new");
      ASSERT_TRUE(page.Insert(entry.data(), static_cast<uint16_t>(entry.size())));
      // Checked before Payloads, which leaves the cursor on the last entry.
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
    // The copy covers the header too, so a refused insert must leave cursor, count and stamp as
    // they were, not just the entries.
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
    // An entry without payload is 12 bytes: 11 of key field and 1 of payload length. For length 0
    // the buffer still has 12 bytes, but Insert is told to take none of them.
    const auto entry = VariableEntry("k", std::string(len == 0 ? 0 : len - 12, 'p'));
    ASSERT_TRUE(page.Insert(entry.data(), len));
  }
  // In front of the first zero-length entry, and in front of the run of two.
  for (int16_t cursor : {0, 3}) {
    // Cursor 3 counts the entry the first round put in front: the lengths are then 14, 0, 12, 0,
    // 0, 13, 0, and the second insert goes between 12 and the two zeros.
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
  // The lengths could be right with the contents shifted wrongly, so the bytes of an inserted
  // entry and of a moved one are compared too.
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
    // How many entries stay in the lower page: half the count rounded down, so 30 of both 60 and
    // 61. With the cursor on the last entry nothing moves, and the cursor goes to 0 in the empty
    // upper page. Otherwise a cursor above 30 goes along, less 30: 45 becomes 15.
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
    // Set only after Payloads has read the page, since that reading moves the cursor.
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
  // The ordinal is passed by reference. Past the end, the page takes off its own count, 8 - 5 = 3,
  // leaving the ordinal to look for in the next page, and its cursor stops on the last entry.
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
  // Sets the cursor and reads the entry, yet the clock goes up by only one: the read counts, the
  // move does not.
  EntryAt(a, 1);
  EXPECT_EQ(a.Stamp(), start + 4);
  EXPECT_EQ(AccessClock(), start + 4);
  a.ToStart();
  a.Next();
  EXPECT_EQ(a.Stamp(), start + 4) << "moving the cursor is no access";
}

TEST_F(StorePageTest, DoneGivesTheMemoryBack) {
  const uint32_t before = TotalFree();
  // Taken from the factory and not through NewFixed, because the fixture would call Done on a kept
  // page a second time.
  StorePage* page = NewTestFixedPage();
  ASSERT_NE(page, nullptr);
  // At most, not exactly, so that the heap may take more than the page's own 2048 bytes.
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
    // The call runs in a child process that must exit with code 3 and write the report to stderr;
    // the test's own process goes on to the next case.
    EXPECT_EXIT(c.call(page), ::testing::ExitedWithCode(3), c.report) << c.name;
  }
}

TEST_F(StorePageTest, FactoryRefusesWhenTheCheckFails) {
  // The heap is 500 bytes larger than a page, yet the factory returns null: room for the page
  // alone is not enough.
  StartRun(kPageBytes + 500, DefaultLowMemoryHandler);
  EXPECT_EQ(NewTestFixedPage(), nullptr);
  // Starting again replaces the heap, which is fine here as the fixture keeps no page from the
  // earlier one. Room for the page, the reserve and 16 bytes more is enough.
  StartRun(kPageBytes + kMemoryReserveBytes + 16, DefaultLowMemoryHandler);
  StorePage* page = NewTestFixedPage();
  ASSERT_NE(page, nullptr);
  page->Done();
}

}  // namespace
}  // namespace morax::store_test
