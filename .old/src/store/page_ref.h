// A page reference: the one owner of a store page while it is in memory, and the page's
// swap-file block for the whole run. Any memory request may take an unpinned page away;
// MakePagePresent brings it back from its record.
#ifndef MORAX_STORE_PAGE_REF_H_
#define MORAX_STORE_PAGE_REF_H_

#include <cstdint>

#include "store/store_page.h"

namespace morax {

// The same type as StorePageFactory of the keyed store.
using PageFactory = StorePage* (*)();

struct PageRef {
  StorePage* page = nullptr;  // none while the page exists only in the swap file
  uint16_t block = 0;
  uint16_t entry_count = 0;   // kept equal to the page's Count
  bool pinned = false;        // the page cache leaves the page in memory
  bool dirty = false;         // changed since last read from the swap file, or never written
};

// Makes ref's page present, reading it from its record when it is not.
void MakePagePresent(PageRef& ref, PageFactory factory);
// Writes the page to its record when it changed, destroys it and leaves ref without a page.
// REQUIRES: ref.page is present.
void EvictPage(PageRef& ref);

// A store cannot go on without the memory it asked for; this is the stop when the installed
// low-memory handler refused instead of ending the program itself.
[[noreturn]] void StoreMemoryRefused();

}  // namespace morax

#endif  // MORAX_STORE_PAGE_REF_H_
