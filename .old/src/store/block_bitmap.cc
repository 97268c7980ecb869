/*
 * Keeps one bit per 1-based block number in 16-bit words and hands out the lowest clear one. Test
 * and Set share one range check, so a number outside the bitmap reads as clear and cannot be set.
 */
#include "store/block_bitmap.h"

namespace morax {

namespace {

// Block 16 gives word 0, bit 0x8000 and block 17 gives word 1, bit 0x0001. Callers rule out block
// 0 first.
uint16_t WordOf(uint16_t block) { return static_cast<uint16_t>((block - 1) / 16); }
uint16_t BitOf(uint16_t block) { return static_cast<uint16_t>(1u << ((block - 1) % 16)); }

}  // namespace

void BlockBitmap::Init(int16_t word_count) {
  word_count_ = word_count < 0 ? 0 : (word_count > kBlockBitmapWords ? kBlockBitmapWords : word_count);
  for (uint16_t& word : words_) word = 0;
}

bool BlockBitmap::Test(uint16_t block) const {
  if (block < 1 || block > 16 * word_count_) return false;
  return (words_[WordOf(block)] & BitOf(block)) != 0;
}

void BlockBitmap::Set(uint16_t block) {
  if (block < 1 || block > 16 * word_count_) return;
  words_[WordOf(block)] |= BitOf(block);
}

bool BlockBitmap::FindFirstClear(uint16_t& block) const {
  const int last = 16 * word_count_;
  for (int i = 1; i <= last; ++i) {
    if (!Test(static_cast<uint16_t>(i))) {
      block = static_cast<uint16_t>(i);
      return true;
    }
  }
  return false;
}

bool BlockBitmap::Allocate(uint16_t& block) {
  if (!FindFirstClear(block)) return false;
  Set(block);
  return true;
}

BlockBitmap& ProgramBlockBitmap() {
  static BlockBitmap bitmap;
  return bitmap;
}

void InitBlockBitmap() { ProgramBlockBitmap().Init(kBlockBitmapWords); }

}  // namespace morax
