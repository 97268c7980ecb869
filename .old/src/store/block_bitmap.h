// The block bitmap: which records of the swap file have been given to pages, lowest free
// first, never given back. The program's bitmap has 200 words, blocks 1 to 3200.
#ifndef MORAX_STORE_BLOCK_BITMAP_H_
#define MORAX_STORE_BLOCK_BITMAP_H_

#include <cstdint>

namespace morax {

constexpr int16_t kBlockBitmapWords = 200;

class BlockBitmap {
 public:
  void Init(int16_t word_count);
  bool Test(uint16_t block) const;
  void Set(uint16_t block);
  bool FindFirstClear(uint16_t& block) const;
  bool Allocate(uint16_t& block);

 private:
  int16_t word_count_ = 0;
  uint16_t words_[kBlockBitmapWords] = {};
};

// The program's bitmap, made afresh with 200 words.
void InitBlockBitmap();
BlockBitmap& ProgramBlockBitmap();

}  // namespace morax

#endif  // MORAX_STORE_BLOCK_BITMAP_H_
