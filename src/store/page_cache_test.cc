#include "store/page_cache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/error_numbers.h"
#include "platform/program_file.h"
#include "store/directory_node.h"
#include "store/page_ref.h"
#include "store/store_test_support.h"

namespace morax::store_test {
namespace {

class PageCacheTest : public StoreRun {
 protected:
  static std::vector<uint8_t> ReadSwapFile() {
    std::ifstream in("KVSWAP.TMP", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  static std::vector<uint8_t> Image(uint8_t fill) { return std::vector<uint8_t>(kPageBytes, fill); }
};

// Record b of the file is block b; a write beyond the end fills the gap with copies.
TEST_F(PageCacheTest, WritesExtendTheFileWithCopiesAndOverwriteInside) {
  struct Case {
    int records_before;
    uint16_t block;
    int records_after;
    int first_copy;  // records first_copy..block hold the new image
    int64_t records_written;
  };
  const Case cases[] = {
      {0, 1, 2, 0, 2}, {2, 5, 6, 2, 4}, {7, 3, 7, 3, 1}, {3, 3, 4, 3, 1}, {0, 4, 5, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Cat({"block ", std::to_string(c.block), " into ", std::to_string(c.records_before)}));
    PageCacheReset();
    OpenSwapFile("KVSWAP.TMP");
    const std::vector<uint8_t> old_image = Image(0x11);
    for (int r = 0; r < c.records_before; ++r) WriteSwapRecord(static_cast<uint16_t>(r), old_image.data(), 1);
    ResetSwapCounts();
    const std::vector<uint8_t> image = Image(0xA5);
    WriteSwapRecord(c.block, image.data(), 1);
    EXPECT_EQ(SwapCounts().records_written, c.records_written);
    EXPECT_EQ(SwapCounts().pages_written, 1);
    const std::vector<uint8_t> file = ReadSwapFile();
    ASSERT_EQ(file.size(), static_cast<size_t>(c.records_after) * kPageBytes);
    for (int r = 0; r < c.records_after; ++r) {
      const bool is_new = r >= c.first_copy && r <= c.block;
      EXPECT_EQ(0, std::memcmp(file.data() + r * kPageBytes, (is_new ? image : old_image).data(),
                               kPageBytes))
          << "record " << r;
    }
    std::vector<uint8_t> back(kPageBytes);
    EXPECT_TRUE(ReadSwapRecord(c.block, back.data(), 1));
    EXPECT_EQ(back, image);
  }
}

// Every swap-file operation is tested at once: a failure anywhere in making the file,
// writing a page out or reading it back is the run-time error stop with the error number.
TEST_F(PageCacheTest, AFailedSwapFileOperationStopsTheRun) {
  FixedStore store(33, NewTestFixedPage);
  const auto entry = FixedEntry("A", "a");
  store.StoreInsert(entry.data());
  for (long n = 1; n <= 4; ++n) {  // create, then the length, position and write of block 1
    EXPECT_EXIT(
        {
          FailFileOperationForTest(n);
          SwapOutOnePage();
          FailFileOperationForTest(0);
          std::exit(0);
        },
        ::testing::ExitedWithCode(kErrorNumberDeviceFault), "KVSWAP.TMP")
        << "operation " << n;
  }
  ASSERT_TRUE(SwapOutOnePage());
  for (long n = 1; n <= 2; ++n) {  // the position and the read of the record
    EXPECT_EXIT(
        {
          FailFileOperationForTest(n);
          NodeOf(store, 1)->LoadPage(1);
          FailFileOperationForTest(0);
          std::exit(0);
        },
        ::testing::ExitedWithCode(kErrorNumberDeviceFault), "KVSWAP.TMP")
        << "operation " << n;
  }
  // A record the file does not hold is a short read, and as much a failure.
  std::vector<uint8_t> image(kPageBytes);
  EXPECT_EXIT(ReadSwapRecord(9, image.data(), 1),
              ::testing::ExitedWithCode(kErrorNumberDeviceFault), "KVSWAP.TMP");
}

// A record is the page last written there only for its own block and store.
TEST_F(PageCacheTest, ARecordPassesItsCheckOnlyAsItWasWritten) {
  OpenSwapFile("KVSWAP.TMP");
  std::vector<uint8_t> image = Image(0x3C);
  WriteSwapRecord(2, image.data(), 7);
  WriteSwapRecord(3, Image(0x3C).data(), 8);
  std::vector<uint8_t> back(kPageBytes);
  EXPECT_TRUE(ReadSwapRecord(2, back.data(), 7));
  EXPECT_FALSE(ReadSwapRecord(2, back.data(), 8)) << "another store's block";
  EXPECT_FALSE(ReadSwapRecord(1, back.data(), 7)) << "a gap copy, never written as block 1";
  EXPECT_FALSE(ReadSwapRecord(3, back.data(), 7)) << "the same bytes, but block 3 is store 8's";
  image[100] ^= 0x01;
  WriteSwapRecord(2, image.data(), 7);
  EXPECT_TRUE(ReadSwapRecord(2, back.data(), 7)) << "the latest write is the one checked";
  EXPECT_EQ(back, image);
}

// A page read back that is not what was written (changed by another program, a disk fault,
// or the record of another page) stops the run with internal error 9914 before the store
// uses any of it.
TEST_F(PageCacheTest, AChangedRecordIsInternalError9914) {
  struct Case {
    const char* what;
    int64_t offset;  // into the record of block 1; -1: block 2's record copied over it
    uint8_t value;
  };
  const Case cases[] = {
      {"an entry byte", 18 + 5, 0x41},
      {"the count", 6, 0x3D},
      {"the stamp", 12, 0x00},
      {"the kind tag", 16, 0x00},
      {"the last byte", kPageBytes - 1, 0xFF},
      {"another page's record", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartRun(kDefaultHeapBytes);
    FixedStore store(33, NewTestFixedPage);
    for (int i = 100; i < 200; ++i) {
      const auto entry = FixedEntry(Cat({"K", std::to_string(i)}), "x");
      store.StoreInsert(entry.data());
    }
    ASSERT_EQ(NodeOf(store, 1)->count, 2);
    while (SwapOutOnePage()) {
    }
    ASSERT_EQ(RefOf(store, 1, 1).block, 1);
    std::vector<uint8_t> file = ReadSwapFile();
    if (c.offset < 0) {
      std::copy_n(file.begin() + 2 * kPageBytes, kPageBytes, file.begin() + kPageBytes);
    } else {
      file[static_cast<size_t>(kPageBytes + c.offset)] ^= static_cast<uint8_t>(c.value | 1);
    }
    std::ofstream("KVSWAP.TMP", std::ios::binary | std::ios::in)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    EXPECT_EXIT(NodeOf(store, 1)->LoadPage(1), ::testing::ExitedWithCode(3), "Internt fel 9914");
    // The other page was left alone and still comes back.
    EXPECT_EQ(NodeOf(store, 1)->LoadPage(2).Count(), RefOf(store, 1, 2).entry_count);
  }
}

TEST_F(PageCacheTest, SwapFileNameFollowsThePath) {
  PageCacheReset();
  EXPECT_EQ(SwapPath(), "A:\\");
  EXPECT_EQ(SwapFileName(), "A:\\KVSWAP.TMP");
  SetSwapPath("");
  EXPECT_EQ(SwapFileName(), "KVSWAP.TMP");
}

TEST_F(PageCacheTest, FirstShortageCreatesTheFileEvenWithNothingToSwap) {
  std::ofstream("KVSWAP.TMP") << "left over from an earlier run";
  EXPECT_FALSE(SwapOutOnePage());
  EXPECT_TRUE(SwapFileExists());
  EXPECT_EQ(std::filesystem::file_size("KVSWAP.TMP"), 0u) << "an old file is emptied";
  DeleteSwapFile();
  EXPECT_FALSE(SwapFileExists());
  DeleteSwapFile();  // nothing open: nothing happens
  EXPECT_FALSE(SwapFileExists());
}

TEST_F(PageCacheTest, CloseWithoutShortageDoesNothing) {
  std::ofstream("KVSWAP.TMP") << "not ours";
  DeleteSwapFile();
  EXPECT_TRUE(SwapFileExists());
}

TEST_F(PageCacheTest, PageComesBackByteForByteWithItsStamp) {
  VariableStore store(92, NewTestVariablePage);
  for (int i = 0; i < 40; ++i) {
    const auto entry = VariableEntry(Cat({"K", std::to_string(i)}), Cat({"surname ", std::to_string(i)}));
    store.StoreInsert(entry.data(), static_cast<uint16_t>(entry.size()));
  }
  PageRef& ref = RefOf(store, 1, 1);
  ASSERT_NE(ref.page, nullptr);
  const std::vector<uint8_t> before(ref.page->image(), ref.page->image() + kPageBytes);
  const int32_t stamp = ref.page->Stamp();
  ASSERT_GT(stamp, 0);
  ASSERT_TRUE(SwapOutOnePage());
  EXPECT_EQ(ref.page, nullptr);
  EXPECT_EQ(SwapCounts().pages_written, 1);
  NodeOf(store, 1)->LoadPage(1);
  ASSERT_NE(ref.page, nullptr);
  EXPECT_FALSE(ref.dirty);
  EXPECT_EQ(std::vector<uint8_t>(ref.page->image(), ref.page->image() + kPageBytes), before);
  EXPECT_EQ(ref.page->Stamp(), stamp);
  // Unchanged since it was read: the next swap-out drops it without writing.
  ASSERT_TRUE(SwapOutOnePage());
  EXPECT_EQ(ref.page, nullptr);
  EXPECT_EQ(SwapCounts().pages_written, 1);
  EXPECT_EQ(SwapCounts().pages_read, 1);
  // And it still answers.
  std::vector<uint8_t> found(92, 0);
  ASSERT_TRUE(store.StoreFind(KeyOnly("K17").data(), found.data(), found.size()));
  EXPECT_EQ(PayloadOf(found), "surname 17");
}

TEST_F(PageCacheTest, PinnedPagesStayAndNothingToSwapIsAnswered) {
  FixedStore store(33, NewTestFixedPage);
  EXPECT_FALSE(SwapOutOnePage()) << "no pages at all";
  const auto entry = FixedEntry("A", "x");
  store.StoreInsert(entry.data());
  PageRef& ref = RefOf(store, 1, 1);
  ref.pinned = true;
  EXPECT_FALSE(SwapOutOnePage());
  EXPECT_NE(ref.page, nullptr);
  // A reference is fetched again after a memory request before it is changed.
  RefOf(store, 1, 1).pinned = false;
  EXPECT_TRUE(SwapOutOnePage());
  EXPECT_EQ(ref.page, nullptr);
  EXPECT_FALSE(SwapOutOnePage()) << "the only page is already out";
}

// Fills one page of a fixed store in ascending order and then puts a key in front of all,
// which splits the page and leaves the upper half in a new page that nothing has read yet.
void MakeUnreadUpperPage(FixedStore& store, const std::string& prefix) {
  for (int i = 10; i < 71; ++i) {
    const auto entry = FixedEntry(prefix + std::to_string(i), "");
    store.StoreInsert(entry.data());
  }
  const auto first = FixedEntry(prefix + "0", "");
  store.StoreInsert(first.data());
}

// Victims in order: pages never read (stamp 0), the store met first in the registry winning
// the tie, then the oldest stamps; pinned pages are passed over even when they share stamp 0.
TEST_F(PageCacheTest, LeastRecentlyUsedPageGoesFirstAndTheRegistryBreaksTies) {
  FixedStore older(33, NewTestFixedPage);
  FixedStore newer(33, NewTestFixedPage);
  ASSERT_EQ(StoreRegistry(), &newer);
  ASSERT_EQ(newer.registry_next(), &older);
  MakeUnreadUpperPage(older, "O");
  MakeUnreadUpperPage(newer, "N");
  PageRef& older_lower = RefOf(older, 1, 1);
  PageRef& older_upper = RefOf(older, 1, 2);
  PageRef& newer_lower = RefOf(newer, 1, 1);
  PageRef& newer_upper = RefOf(newer, 1, 2);
  ASSERT_EQ(older_upper.page->Stamp(), 0);
  ASSERT_EQ(newer_upper.page->Stamp(), 0);
  ASSERT_LT(older_lower.page->Stamp(), newer_lower.page->Stamp());

  ASSERT_TRUE(SwapOutOnePage());
  EXPECT_EQ(newer_upper.page, nullptr) << "the tie goes to the front of the registry";
  EXPECT_NE(older_upper.page, nullptr);
  ASSERT_TRUE(SwapOutOnePage());
  EXPECT_EQ(older_upper.page, nullptr);
  EXPECT_NE(older_lower.page, nullptr);
  ASSERT_TRUE(SwapOutOnePage());
  EXPECT_EQ(older_lower.page, nullptr) << "then the oldest stamp";
  EXPECT_NE(newer_lower.page, nullptr);
}

// Only stamp 0 can be shared; a pinned page with it must not be taken for the chosen one.
TEST_F(PageCacheTest, PinnedPageSharingStampZeroIsPassedOver) {
  FixedStore older(33, NewTestFixedPage);
  FixedStore newer(33, NewTestFixedPage);
  MakeUnreadUpperPage(older, "O");
  MakeUnreadUpperPage(newer, "N");
  PageRef& older_upper = RefOf(older, 1, 2);
  PageRef& newer_upper = RefOf(newer, 1, 2);
  ASSERT_EQ(older_upper.page->Stamp(), 0);
  ASSERT_EQ(newer_upper.page->Stamp(), 0);
  newer_upper.pinned = true;  // it would win the tie
  ASSERT_TRUE(SwapOutOnePage());
  EXPECT_NE(newer_upper.page, nullptr);
  EXPECT_EQ(older_upper.page, nullptr);
  // Still a candidate once it is no longer pinned, ahead of every page that was read.
  RefOf(newer, 1, 2).pinned = false;
  ASSERT_TRUE(SwapOutOnePage());
  EXPECT_EQ(newer_upper.page, nullptr);
}

}  // namespace
}  // namespace morax::store_test
