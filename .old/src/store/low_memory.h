// The program's low-memory handler: swaps one page out and asks for a retry; when no page can
// go, reports "Minnet fullt <TotalFree> <LargestFreeBlock> vill ha <size>" in the fatal box
// (stop) or in the message box (the run goes on without the memory).
#ifndef MORAX_STORE_LOW_MEMORY_H_
#define MORAX_STORE_LOW_MEMORY_H_

#include <cstdint>
#include <string>

namespace morax {

bool LowMemoryHandler(bool stop, bool report, uint16_t size);
std::string LowMemoryReport(uint16_t size);

}  // namespace morax

#endif  // MORAX_STORE_LOW_MEMORY_H_
