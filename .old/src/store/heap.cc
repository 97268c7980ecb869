// The arena is one block of the system's memory; its free space is kept as an address-ordered
// map of free runs outside the arena, so that a run can be merged with both neighbours when a
// block is released and the free space itself can be poisoned under AddressSanitizer. The
// lengths of the runs are also kept in order, because the memory reserve asks for the largest
// at every check.
#include "store/heap.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <memory>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace morax {

namespace {

// Every block starts and ends on this grain, so any object fits at a block's start.
constexpr uint32_t kGrain = alignof(std::max_align_t);

struct ArenaDeleter {
  void operator()(std::byte* p) const { ::operator delete[](p, std::align_val_t{kGrain}); }
};

struct Heap {
  std::unique_ptr<std::byte[], ArenaDeleter> arena;
  uint32_t size = 0;
  std::map<uint32_t, uint32_t> free_runs;  // offset -> length, both multiples of kGrain
  std::multiset<uint32_t> run_lengths;     // the lengths of free_runs
  uint32_t total_free = 0;

  void AddRun(uint32_t offset, uint32_t length) {
    free_runs.emplace(offset, length);
    run_lengths.insert(length);
    total_free += length;
  }

  void RemoveRun(std::map<uint32_t, uint32_t>::iterator run) {
    run_lengths.erase(run_lengths.find(run->second));
    total_free -= run->second;
    free_runs.erase(run);
  }
};

Heap& TheHeap() {
  static Heap heap;
  return heap;
}

uint32_t RoundUp(uint32_t size) { return size == 0 ? kGrain : (size + kGrain - 1) / kGrain * kGrain; }

void Poison([[maybe_unused]] std::byte* p, [[maybe_unused]] uint32_t n) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(p, n);
#endif
}

void Unpoison([[maybe_unused]] std::byte* p, [[maybe_unused]] uint32_t n) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
}

// A release that does not match an allocation would corrupt every figure from then on.
[[noreturn]] void HeapCorrupted(const char* what) {
  std::fprintf(stderr, "heap: %s\n", what);
  std::abort();
}

Heap& StartedHeap() {
  Heap& heap = TheHeap();
  if (heap.arena == nullptr) HeapStart(kDefaultHeapBytes);
  return heap;
}

}  // namespace

void HeapStart(uint32_t arena_bytes) {
  Heap& heap = TheHeap();
  if (heap.arena != nullptr) Unpoison(heap.arena.get(), heap.size);
  heap.size = arena_bytes / kGrain * kGrain;
  heap.arena.reset(static_cast<std::byte*>(
      ::operator new[](heap.size == 0 ? kGrain : heap.size, std::align_val_t{kGrain})));
  heap.free_runs.clear();
  heap.run_lengths.clear();
  heap.total_free = 0;
  if (heap.size > 0) heap.AddRun(0, heap.size);
  Poison(heap.arena.get(), heap.size);
}

void* HeapAllocate(uint32_t size) {
  Heap& heap = StartedHeap();
  const uint32_t length = RoundUp(size);
  if (heap.run_lengths.empty() || *heap.run_lengths.rbegin() < length) return nullptr;
  for (auto it = heap.free_runs.begin(); it != heap.free_runs.end(); ++it) {
    if (it->second < length) continue;
    const uint32_t offset = it->first;
    const uint32_t rest = it->second - length;
    heap.RemoveRun(it);
    if (rest > 0) heap.AddRun(offset + length, rest);
    std::byte* p = heap.arena.get() + offset;
    Unpoison(p, size);
    return p;
  }
  return nullptr;
}

void HeapRelease(void* p, uint32_t size) {
  Heap& heap = StartedHeap();
  auto* bytes = static_cast<std::byte*>(p);
  if (bytes < heap.arena.get() || bytes >= heap.arena.get() + heap.size) {
    HeapCorrupted("release of a block outside the arena");
  }
  uint32_t offset = static_cast<uint32_t>(bytes - heap.arena.get());
  uint32_t length = RoundUp(size);
  if (offset % kGrain != 0 || offset + length > heap.size) {
    HeapCorrupted("release of a misaligned or overlong block");
  }
  auto next = heap.free_runs.lower_bound(offset);
  if (next != heap.free_runs.end() && next->first < offset + length) {
    HeapCorrupted("release of free memory");
  }
  if (next != heap.free_runs.begin()) {
    auto previous = std::prev(next);
    if (previous->first + previous->second > offset) HeapCorrupted("release of free memory");
    if (previous->first + previous->second == offset) {
      offset = previous->first;
      length += previous->second;
      heap.RemoveRun(previous);
    }
  }
  if (next != heap.free_runs.end() && next->first == offset + length) {
    length += next->second;
    heap.RemoveRun(next);
  }
  heap.AddRun(offset, length);
  Poison(heap.arena.get() + offset, length);
}

uint32_t LargestFreeBlock() {
  const Heap& heap = StartedHeap();
  return heap.run_lengths.empty() ? 0 : *heap.run_lengths.rbegin();
}

uint32_t TotalFree() { return StartedHeap().total_free; }

}  // namespace morax
