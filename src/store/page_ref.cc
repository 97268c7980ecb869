#include "store/page_ref.h"

#include "memory/memory_reserve.h"
#include "store/internal_error.h"
#include "store/swap_file.h"

namespace morax {

void LoadPage(PageRef& ref, PageFactory factory, uint32_t store_identity) {
  if (ref.page != nullptr) return;
  // The factory's memory check may swap other pages out; ref's slot stays where it is.
  StorePage* page = factory();
  if (page == nullptr) StopForRefusedMemory();
  const PageShape made = page->Shape();
  const bool checked = ReadSwapRecord(ref.block, page->image(), store_identity);
  // The check alone would do; the counts are what every later copy and move relies on.
  if (!checked || page->Shape() != made || !page->CountsInBounds() ||
      page->Count() != ref.entry_count) {
    InternalError(9914);
  }
  ref.page = page;
  ref.dirty = false;
}

void EvictPage(PageRef& ref, uint32_t store_identity) {
  if (ref.dirty) WriteSwapRecord(ref.block, ref.page->image(), store_identity);
  ref.page->Done();
  ref.page = nullptr;
  ref.dirty = false;  // the record holds the page now
}

}  // namespace morax
