// morax in a heap of 6800 bytes: too small for the 6400-byte read buffer and its reserve, so
// the run starts with the memory report in the Esc box, yet large enough for one page and one
// directory node of each index, so that a small input is then converted without the buffer.
#include <cstdint>

#include "conversion/run_sequence.h"

namespace {

constexpr uint32_t kTinyHeapBytes = 6800;

}  // namespace

int main(int argc, char** argv) { return morax::RunMorax(argc, argv, kTinyHeapBytes); }
