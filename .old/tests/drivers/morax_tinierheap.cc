// morax in a heap of 4000 bytes: the read buffer is refused as in morax_tinyheap, and then
// the first index page cannot be had even with everything else swapped out, which is the
// fatal "Minnet fullt" stop.
#include <cstdint>

#include "conversion/run_sequence.h"

namespace {

constexpr uint32_t kTinierHeapBytes = 4000;

}  // namespace

int main(int argc, char** argv) { return morax::RunMorax(argc, argv, kTinierHeapBytes); }
