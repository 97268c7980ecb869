/*
 * Hands out block numbers from 1 upward, one bit per block. Allocate searches from the remembered
 * lowest free block, marks what it finds and moves that start on. The program's word count is held
 * apart from its bitmap, so a changed count takes effect only at the next InitBlockBitmap.
 */
#include "store/block_bitmap.h"

#include <algorithm>

namespace morax {

namespace {

constexpr uint16_t kFullWord = 0xFFFF;

// Block numbers start at 1: block 16 is bit 15 of word 0, block 17 is bit 0 of word 1.
uint16_t WordOf(uint16_t block) { return static_cast<uint16_t>((block - 1) / 16); }
uint16_t BitOf(uint16_t block) { return static_cast<uint16_t>(1u << ((block - 1) % 16)); }

int16_t& ProgramWords() {
  static int16_t words = kBlockBitmapWords;
  return words;
}

}  // namespace

void BlockBitmap::Init(int16_t word_count) {
  word_count_ = std::clamp<int16_t>(word_count, 0, kBlockBitmapWords);
  lowest_free_ = 1;
  taken_ = 0;
  for (uint16_t& word : words_) word = 0;
}

uint16_t BlockBitmap::LastBlock() const {
  // 4096 words give 65,536, which would wrap to 0 in 16 bits without the cap.
  return static_cast<uint16_t>(std::min<int>(16 * word_count_, kLastBlock));
}

bool BlockBitmap::Test(uint16_t block) const {
  if (block < 1 || block > LastBlock()) return false;
  return (words_[WordOf(block)] & BitOf(block)) != 0;
}

void BlockBitmap::Set(uint16_t block) {
  if (block < 1 || block > LastBlock()) return;
  uint16_t& word = words_[WordOf(block)];
  // Counted only if the bit was clear, so setting a block twice counts it once.
  if ((word & BitOf(block)) == 0) ++taken_;
  word |= BitOf(block);
}

bool BlockBitmap::FindFirstClear(uint16_t& block) const {
  const int last = LastBlock();
  // An int, because a uint16_t would wrap to 0 after block 65,535 and never pass last.
  int i = lowest_free_;
  while (i <= last) {
    // A full word is passed in one step.
    if ((i - 1) % 16 == 0 && words_[WordOf(static_cast<uint16_t>(i))] == kFullWord) {
      i += 16;
      continue;
    }
    if (!Test(static_cast<uint16_t>(i))) {
      block = static_cast<uint16_t>(i);
      return true;
    }
    ++i;
  }
  return false;
}

bool BlockBitmap::Allocate(uint16_t& block) {
  if (!FindFirstClear(block)) return false;
  Set(block);
  // Stays at the last block when that was the one taken; FindFirstClear then tests it again.
  lowest_free_ = block == kLastBlock ? block : static_cast<uint16_t>(block + 1);
  return true;
}

int BlockBitmap::BlocksTaken() const { return taken_; }

BlockBitmap& ProgramBlockBitmap() {
  static BlockBitmap bitmap;
  return bitmap;
}

int16_t ProgramBlockWords() { return ProgramWords(); }

void SetProgramBlockWords(int16_t words) { ProgramWords() = words; }

void InitBlockBitmap() { ProgramBlockBitmap().Init(ProgramWords()); }

}  // namespace morax
