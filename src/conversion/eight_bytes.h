// Eight bytes of a text read as one number, the first byte lowest whatever the processor's
// order, so that a byte's place in the number is its place in the text: bit 8 * i stands for
// byte i.
#ifndef MORAX_CONVERSION_EIGHT_BYTES_H_
#define MORAX_CONVERSION_EIGHT_BYTES_H_

#include <bit>
#include <cstdint>
#include <cstring>

namespace morax {

// REQUIRES: eight bytes from p may be read.
inline uint64_t EightBytesAt(const char* p) {
  uint64_t eight;
  std::memcpy(&eight, p, sizeof eight);
  if constexpr (std::endian::native == std::endian::big) eight = __builtin_bswap64(eight);
  return eight;
}

}  // namespace morax

#endif  // MORAX_CONVERSION_EIGHT_BYTES_H_
