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

// CompareCodes(a, b) < 0 worked out whole, for a bisection that takes its side without a
// branch: a probe whose side is as likely one as the other mispredicts half the time.
inline bool CodeBefore(const OrderCode& a, const OrderCode& b) {
  // As one number of 128 bits the compare is a subtraction whose borrow is the answer.
  __extension__ using Wide = unsigned __int128;
  return (Wide{a.high} << 64 | a.low) < (Wide{b.high} << 64 | b.low);
}

// The longest key a key code tells apart: its characters are read as a number of eight bytes
// and one of two.
constexpr size_t kCodedKeyCharacters = 10;

namespace order_code_internal {

// The characters' bits of the two numbers, by length.
inline constexpr uint64_t kHighMasks[kCodedKeyCharacters + 1] = {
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
inline constexpr uint16_t kLowMasks[kCodedKeyCharacters + 1] = {0, 0, 0, 0,      0,     0,
                                                               0, 0, 0, 0xFF00, 0xFFFF};

inline size_t CodedLength(const uint8_t* key) {
  return key[0] < kCodedKeyCharacters ? key[0] : kCodedKeyCharacters;
}

inline uint64_t HighCode(const uint8_t* key, size_t length) {
  uint64_t high;
  std::memcpy(&high, key + 1, sizeof high);
  if constexpr (std::endian::native == std::endian::little) high = __builtin_bswap64(high);
  return high & kHighMasks[length];
}

inline uint64_t LowCode(const uint8_t* key, size_t length) {
  uint16_t low;
  std::memcpy(&low, key + 9, sizeof low);
  if constexpr (std::endian::native == std::endian::little) low = __builtin_bswap16(low);
  return uint64_t{static_cast<uint16_t>(low & kLowMasks[length])} << 8 | length;
}

}  // namespace order_code_internal

// The code of an entry that begins with a length-prefixed key: a length byte, then the
// characters (a length byte over kCodedKeyCharacters reads that many, and bytes behind them
// are not read). Codes order keys byte by byte, a key before every longer one it begins:
// the characters zero-padded, then the length, so that a zero character still makes a key
// longer. Inline: a search codes every entry it probes.
inline OrderCode LengthPrefixedKeyCode(const void* entry) {
  const auto* key = static_cast<const uint8_t*>(entry);
  const size_t length = order_code_internal::CodedLength(key);
  return OrderCode{order_code_internal::HighCode(key, length),
                   order_code_internal::LowCode(key, length)};
}

// CompareCodes(LengthPrefixedKeyCode(entry), code), the second number made only when the
// first ones are equal: a probe mostly tells by the first.
inline int16_t CompareEntryCode(const void* entry, const OrderCode& code) {
  const auto* key = static_cast<const uint8_t*>(entry);
  const size_t length = order_code_internal::CodedLength(key);
  const uint64_t high = order_code_internal::HighCode(key, length);
  if (high != code.high) return high < code.high ? -1 : 1;
  const uint64_t low = order_code_internal::LowCode(key, length);
  if (low != code.low) return low < code.low ? -1 : 1;
  return 0;
}

}  // namespace morax

#endif  // MORAX_STORE_ORDER_CODE_H_
