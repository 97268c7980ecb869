/*
 * Guards heap requests with a reserve and a replaceable hook, both kept in one static object. The
 * allocating functions go through CheckMemory, which calls the hook until the request fits or the
 * hook refuses.
 */
#include "store/memory_reserve.h"

#include "screen/console_output.h"
#include "screen/program_exit.h"
#include "store/heap.h"

namespace morax {

namespace {

struct Reserve {
  int16_t bytes = kMemoryReserveBytes;
  LowMemoryHook hook = DefaultLowMemoryHandler;
};

Reserve& TheReserve() {
  static Reserve reserve;
  return reserve;
}

}  // namespace

void MemoryReserveStart() { TheReserve() = Reserve{}; }

void InstallLowMemoryHandler(LowMemoryHook handler) { TheReserve().hook = handler; }

int16_t MemoryReserve() { return TheReserve().bytes; }

void SetMemoryReserve(int16_t bytes) { TheReserve().bytes = bytes; }

bool CheckMemory(uint16_t size, bool stop) {
  for (;;) {
    // The reserve is signed; a negative one lowers what is needed, never below zero.
    const int64_t needed = int64_t{TheReserve().bytes} + size;
    // The 64-bit sum cannot wrap. A largest block of 2640 passes a request of 2060 (2060 + 580)
    // and fails one of 2061.
    if (int64_t{LargestFreeBlock()} >= needed) return true;
    // A hook that answers true must have freed something, or this loop does not end.
    if (!TheReserve().hook(stop, true, size)) return false;
  }
}

bool AllocateChecked(void*& p, uint16_t size, bool stop) {
  p = nullptr;
  if (!CheckMemory(size, stop)) return false;
  p = HeapAllocate(size);
  return p != nullptr;
}

void AllocateOrStop(void*& p, uint16_t size) {
  if (AllocateChecked(p, size, true)) return;
  ConsoleWriteLine("Minnet fullt");
  EndProgram(kExitFatal);
}

void FreeAndClear(void*& p, uint16_t size) {
  if (p == nullptr) return;
  HeapRelease(p, size);
  p = nullptr;
}

bool DefaultLowMemoryHandler(bool /*stop*/, bool /*report*/, uint16_t /*size*/) { return false; }

}  // namespace morax
