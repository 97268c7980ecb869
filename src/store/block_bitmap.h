// The block bitmap: which records of the swap file have been given to pages, lowest free
// first, never given back. The program's bitmap covers blocks 1 to 65,535, every number a
// page's 16-bit block can take; at 2048 bytes a page that is 128 MiB of index, some two
// million persons. The bitmap is a static object of 8 KiB, outside the program's heap, so
// its size takes nothing from the pages.
#ifndef MORAX_STORE_BLOCK_BITMAP_H_
#define MORAX_STORE_BLOCK_BITMAP_H_

#include <cstdint>

namespace morax {

constexpr int16_t kBlockBitmapWords = 4096;
// Block 0 does not exist, so the last word's last bit (block 65,536) is never handed out.
constexpr uint16_t kLastBlock = 65535;

class BlockBitmap {
 public:
  // Words beyond 4096 are not kept; a bitmap of fewer words ends sooner.
  void Init(int16_t word_count);
  bool Test(uint16_t block) const;
  // Marks a block as taken; a number outside the bitmap changes nothing.
  void Set(uint16_t block);
  bool FindFirstClear(uint16_t& block) const;
  // FindFirstClear, and Set on the block found. Every block below the lowest free one is
  // taken, and blocks are never given back, so the search starts there instead of at block 1.
  bool Allocate(uint16_t& block);
  int BlocksTaken() const;
  uint16_t LastBlock() const;

 private:
  int16_t word_count_ = 0;
  uint16_t lowest_free_ = 1;  // every block below it is taken
  int taken_ = 0;
  uint16_t words_[kBlockBitmapWords] = {};
};

// The program's bitmap, made afresh with as many words as ProgramBlockWords.
void InitBlockBitmap();
BlockBitmap& ProgramBlockBitmap();
// The words InitBlockBitmap gives the program's bitmap: 4096 unless a test program set fewer,
// to reach the end of the bitmap with a small input.
int16_t ProgramBlockWords();
void SetProgramBlockWords(int16_t words);

}  // namespace morax

#endif  // MORAX_STORE_BLOCK_BITMAP_H_
