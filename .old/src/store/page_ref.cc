#include "store/page_ref.h"

#include "screen/console_output.h"
#include "screen/program_exit.h"
#include "store/swap_file.h"

namespace morax {

void MakePagePresent(PageRef& ref, PageFactory factory) {
  if (ref.page != nullptr) return;
  // The factory's memory check may swap other pages out; ref's slot stays where it is.
  StorePage* page = factory();
  if (page == nullptr) StoreMemoryRefused();
  ReadSwapRecord(ref.block, page->image());
  ref.page = page;
  ref.dirty = false;
}

void EvictPage(PageRef& ref) {
  if (ref.dirty) WriteSwapRecord(ref.block, ref.page->image());
  ref.page->Done();
  ref.page = nullptr;
}

void StoreMemoryRefused() {
  ConsoleWriteLine("Minnet fullt");
  EndProgram(kExitFatal);
}

}  // namespace morax
