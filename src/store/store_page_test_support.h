// The fixture of the store page's tests: pages made in a fresh run and ended after each test,
// entries read and written the way the store does, and the image's little-endian fields.
#ifndef MORAX_STORE_STORE_PAGE_TEST_SUPPORT_H_
#define MORAX_STORE_STORE_PAGE_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "store/store_page.h"
#include "store/store_test_support.h"

namespace morax::store_test {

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

inline uint16_t Le16(const uint8_t* image, int at) { return image[at] | image[at + 1] << 8; }
inline uint32_t Le32(const uint8_t* image, int at) {
  return Le16(image, at) | static_cast<uint32_t>(Le16(image, at + 2)) << 16;
}

}  // namespace morax::store_test

#endif  // MORAX_STORE_STORE_PAGE_TEST_SUPPORT_H_
