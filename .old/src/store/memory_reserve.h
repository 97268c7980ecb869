// The memory reserve: every allocation that may meet a shortage asks CheckMemory first, which
// keeps MemoryReserve bytes free beyond the request and, while the largest free block is too
// small, asks the installed low-memory handler to free something.
#ifndef MORAX_STORE_MEMORY_RESERVE_H_
#define MORAX_STORE_MEMORY_RESERVE_H_

#include <cstdint>

namespace morax {

// Answers true when it freed memory and the check is to be tried again.
using LowMemoryHook = bool (*)(bool stop, bool report, uint16_t size);

constexpr int16_t kMemoryReserveBytes = 580;

// Reserve 580, DefaultLowMemoryHandler installed.
void MemoryReserveStart();
void InstallLowMemoryHandler(LowMemoryHook handler);
int16_t MemoryReserve();
void SetMemoryReserve(int16_t bytes);

bool CheckMemory(uint16_t size, bool stop);
bool AllocateChecked(void*& p, uint16_t size, bool stop);
// On refusal writes "Minnet fullt" through the console output and ends the program.
void AllocateOrStop(void*& p, uint16_t size);
void FreeAndClear(void*& p, uint16_t size);
// Always refuses.
bool DefaultLowMemoryHandler(bool stop, bool report, uint16_t size);

}  // namespace morax

#endif  // MORAX_STORE_MEMORY_RESERVE_H_
