// morax in a heap of 2592 bytes: the read buffer is refused as in morax_tinyheap, and then
// the first index page cannot be had even with everything else swapped out (the directory
// node, outside the heap, takes nothing from it), which is the fatal "Minnet fullt" stop.
#include <cstdint>

#include "conversion/run_sequence.h"
#include "platform/command_line.h"

namespace {

constexpr uint32_t kTinierHeapBytes = 2592;

}  // namespace

int main(int argc, char** argv) {
  return morax::RunMorax(argc, morax::Utf8Arguments(argc, argv), kTinierHeapBytes);
}
