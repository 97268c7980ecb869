#include "conversion/low_memory.h"

#include "console/boxes.h"
#include "memory/heap.h"
#include "memory/memory_reserve.h"
#include "store/page_cache.h"
#include "text/int_to_str.h"

namespace morax {

namespace {

// The report that a box is being put up for, empty when none is. The box's window is the
// one request that may meet a shortage while it is set.
std::string report_on_screen;

}  // namespace

std::string LowMemoryReport(uint16_t size) {
  return "Minnet fullt " + IntToStr(static_cast<int32_t>(TotalFree())) + " " +
         IntToStr(static_cast<int32_t>(LargestFreeBlock())) + " vill ha " + IntToStr(size);
}

bool LowMemoryHandler(bool stop, bool report, uint16_t size) {
  if (SwapOutOnePage()) return true;
  if (!report) return false;
  // Even the reserve cannot give the window of the box for the report being put up: a box
  // for this shortage would meet the same one again, without end. No box can be shown, so
  // the report being put up ends the run in one line.
  if (!report_on_screen.empty()) FatalErrorWithoutBox(report_on_screen);
  report_on_screen = LowMemoryReport(size);
  // The box that shows the report needs a window; the reserve every check kept is for it.
  SetMemoryReserve(0);
  if (stop) FatalError(report_on_screen);
  MessageBox(report_on_screen);
  SetMemoryReserve(kMemoryReserveBytes);
  report_on_screen.clear();
  return false;
}

void LowMemoryHandlerReset() { report_on_screen.clear(); }

}  // namespace morax
