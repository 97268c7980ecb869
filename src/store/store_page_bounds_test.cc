#include "store/store_page.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "store/store_page_test_support.h"
#include "store/store_test_support.h"

namespace morax::store_test {
namespace {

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

}  // namespace
}  // namespace morax::store_test
