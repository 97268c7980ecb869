#include "store/low_memory.h"

#include "console/boxes.h"
#include "store/heap.h"
#include "store/memory_reserve.h"
#include "store/page_cache.h"

namespace morax {

std::string LowMemoryReport(uint16_t size) {
  return "Minnet fullt " + IntToStr(static_cast<int32_t>(TotalFree())) + " " +
         IntToStr(static_cast<int32_t>(LargestFreeBlock())) + " vill ha " + IntToStr(size);
}

bool LowMemoryHandler(bool stop, bool report, uint16_t size) {
  if (SwapOutOnePage()) return true;
  if (!report) return false;
  const std::string text = LowMemoryReport(size);
  // The box that shows the report needs a window; the reserve every check kept is for it.
  SetMemoryReserve(0);
  if (stop) FatalError(text);
  MessageBox(text);
  SetMemoryReserve(kMemoryReserveBytes);
  return false;
}

}  // namespace morax
