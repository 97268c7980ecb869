// The program's low-memory handler: swaps one page out and asks for a retry; when no page can
// go, reports "Minnet fullt <TotalFree> <LargestFreeBlock> vill ha <size>" in the fatal box
// (stop) or in the message box (the run goes on without the memory). A shortage met while
// such a report is being put up (the box's window refused even the reserve) ends the run
// with that report as one line, since no box can be shown.
#ifndef MORAX_CONVERSION_LOW_MEMORY_H_
#define MORAX_CONVERSION_LOW_MEMORY_H_

#include <cstdint>
#include <string>

namespace morax {

bool LowMemoryHandler(bool stop, bool report, uint16_t size);
std::string LowMemoryReport(uint16_t size);
// No report being put up, for the program's start.
void LowMemoryHandlerReset();

}  // namespace morax

#endif  // MORAX_CONVERSION_LOW_MEMORY_H_
