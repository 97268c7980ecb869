// A page reference: the one owner of a store page while it is in memory, and the page's
// swap-file block for the whole run. Owning the page, it moves and is never copied: a moved-
// from reference has no page and no block. Any memory request may take an unpinned page
// away; LoadPage brings it back from its record.
#ifndef MORAX_STORE_PAGE_REF_H_
#define MORAX_STORE_PAGE_REF_H_

#include <cstdint>
#include <utility>

#include "store/store_page.h"

namespace morax {

// The same type as StorePageFactory of the keyed store.
using PageFactory = StorePage* (*)();

struct PageRef {
  PageRef() = default;
  PageRef(const PageRef&) = delete;
  PageRef& operator=(const PageRef&) = delete;
  PageRef(PageRef&& other) noexcept { *this = std::move(other); }
  PageRef& operator=(PageRef&& other) noexcept {
    page = std::exchange(other.page, nullptr);
    block = std::exchange(other.block, uint16_t{0});
    entry_count = std::exchange(other.entry_count, uint16_t{0});
    pinned = std::exchange(other.pinned, false);
    dirty = std::exchange(other.dirty, false);
    return *this;
  }

  StorePage* page = nullptr;  // none while the page exists only in the swap file
  uint16_t block = 0;
  uint16_t entry_count = 0;   // kept equal to the page's Count
  bool pinned = false;        // the page cache leaves the page in memory
  bool dirty = false;         // changed since last read from the swap file, or never written
};

// Makes ref's page present, reading it from its record when it is not. A record that is not
// the page written there (its check or its counts disagree) is internal error 9914.
// store_identity is the number the page was written under.
void LoadPage(PageRef& ref, PageFactory factory, uint32_t store_identity);
// Writes the page to its record when it changed, destroys it and leaves ref without a page.
// REQUIRES: ref.page is present.
void EvictPage(PageRef& ref, uint32_t store_identity);

}  // namespace morax

#endif  // MORAX_STORE_PAGE_REF_H_
