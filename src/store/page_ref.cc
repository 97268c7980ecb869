#include "store/page_ref.h"

#include "memory/memory_reserve.h"
#include "platform/program_exit.h"
#include "screen/console_output.h"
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
  NoteStop(StopCause::kFatalError, kMemoryFull);
  ConsoleWriteLine(kMemoryFull);
  EndProgram(kExitFatal);
}

}  // namespace morax
