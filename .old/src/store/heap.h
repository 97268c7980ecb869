// The program's heap: one fixed arena, first fit, freed blocks merged with their neighbours,
// so that LargestFreeBlock and TotalFree are the true figures the memory reserve decides by.
// The arena is as small as a real-mode heap so that large inputs do run the stores short.
#ifndef MORAX_STORE_HEAP_H_
#define MORAX_STORE_HEAP_H_

#include <cstdint>

namespace morax {

// The heap of the program as shipped: 320 KiB.
constexpr uint32_t kDefaultHeapBytes = 320 * 1024;

// Makes a new, empty arena of the given size; everything allocated before is gone.
void HeapStart(uint32_t arena_bytes);
// A block of at least size bytes, aligned for any object, or nullptr when none is free.
void* HeapAllocate(uint32_t size);
// REQUIRES: p came from HeapAllocate with the same size and was not released since.
void HeapRelease(void* p, uint32_t size);
uint32_t LargestFreeBlock();
uint32_t TotalFree();

}  // namespace morax

#endif  // MORAX_STORE_HEAP_H_
