// morax with the shipped heap but a block bitmap of 3200 blocks, the most the DOS program's
// heap allowed, so that the tests reach the end of the bitmap (internal error 9913) with an
// input of some 100,000 persons instead of two million.
#include <cstdint>

#include "conversion/run_sequence.h"
#include "store/block_bitmap.h"
#include "memory/heap.h"

namespace {

constexpr int16_t kSmallBitmapWords = 200;  // blocks 1 to 3200

}  // namespace

int main(int argc, char** argv) {
  morax::SetProgramBlockWords(kSmallBitmapWords);
  return morax::RunMorax(argc, argv, morax::kDefaultHeapBytes);
}
