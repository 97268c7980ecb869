// A key's place in a page kind's order as two numbers compared in turn, for a store whose
// searches compare one key with many: the key is coded once, and each probe then compares
// two numbers where the page kind's Compare would read and decode both sides.
#ifndef MORAX_STORE_ORDER_CODE_H_
#define MORAX_STORE_ORDER_CODE_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace morax {

struct OrderCode {
  uint64_t high;
  uint64_t low;
};

// -1, 0 or +1, as the codes order.
inline int16_t CompareCodes(const OrderCode& a, const OrderCode& b) {
  if (a.high != b.high) return a.high < b.high ? -1 : 1;
  if (a.low != b.low) return a.low < b.low ? -1 : 1;
  return 0;
}

// The longest key a key code tells apart: its characters are read as a number of eight bytes
// and one of two.
constexpr size_t kCodedKeyCharacters = 10;

// The code of an entry that begins with a length-prefixed key: a length byte, then the
// characters (a length byte over kCodedKeyCharacters reads that many, and bytes behind them
// are not read). Codes order keys byte by byte, a key before every longer one it begins:
// the characters zero-padded, then the length, so that a zero character still makes a key
// longer. Inline: a search codes every entry it probes.
inline OrderCode LengthPrefixedKeyCode(const void* entry) {
  const auto* key = static_cast<const uint8_t*>(entry);
  const size_t length = key[0] < kCodedKeyCharacters ? key[0] : kCodedKeyCharacters;
  // The characters' bits of the two numbers, by length.
  static constexpr uint64_t kHighMasks[kCodedKeyCharacters + 1] = {
      0,
      0xFF00000000000000,
      0xFFFF000000000000,
      0xFFFFFF0000000000,
      0xFFFFFFFF00000000,
      0xFFFFFFFFFF000000,
      0xFFFFFFFFFFFF0000,
      0xFFFFFFFFFFFFFF00,
      0xFFFFFFFFFFFFFFFF,
      0xFFFFFFFFFFFFFFFF,
      0xFFFFFFFFFFFFFFFF};
  static constexpr uint16_t kLowMasks[kCodedKeyCharacters + 1] = {0, 0, 0, 0,      0,     0,
                                                                 0, 0, 0, 0xFF00, 0xFFFF};
  uint64_t high;
  std::memcpy(&high, key + 1, sizeof high);
  uint16_t low;
  std::memcpy(&low, key + 9, sizeof low);
  if constexpr (std::endian::native == std::endian::little) {
    high = __builtin_bswap64(high);
    low = __builtin_bswap16(low);
  }
  const auto low_characters = static_cast<uint16_t>(low & kLowMasks[length]);
  return OrderCode{high & kHighMasks[length], uint64_t{low_characters} << 8 | length};
}

}  // namespace morax

#endif  // MORAX_STORE_ORDER_CODE_H_
