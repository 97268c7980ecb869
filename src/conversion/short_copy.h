// Copies of a few bytes whose count varies from one copy to the next (an id, a place, a
// surname): as two fixed moves that overlap where the count is not their size, which costs a
// few instructions whatever the count, where the library's copy of an unknown count sets up a
// string move for every one. Nothing before or after the count's bytes is read or written.
#ifndef MORAX_CONVERSION_SHORT_COPY_H_
#define MORAX_CONVERSION_SHORT_COPY_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace morax {

namespace short_copy_internal {

// The first and last sizeof(Word) bytes of count. REQUIRES: sizeof(Word) <= count <=
// 2 * sizeof(Word).
template <typename Word>
inline void CopyEnds(char* to, const char* from, size_t count) {
  Word first;
  Word last;
  std::memcpy(&first, from, sizeof first);
  std::memcpy(&last, from + count - sizeof last, sizeof last);
  std::memcpy(to, &first, sizeof first);
  std::memcpy(to + count - sizeof last, &last, sizeof last);
}

}  // namespace short_copy_internal

// REQUIRES: count <= 16; the two ranges do not overlap.
inline void CopyUpTo16(char* to, const char* from, size_t count) {
  using short_copy_internal::CopyEnds;
  if (count >= 8) {
    CopyEnds<uint64_t>(to, from, count);
  } else if (count >= 4) {
    CopyEnds<uint32_t>(to, from, count);
  } else if (count > 0) {
    // The first, middle and last byte are every byte of one, two or three.
    to[0] = from[0];
    to[count / 2] = from[count / 2];
    to[count - 1] = from[count - 1];
  }
}

// REQUIRES: the two ranges do not overlap.
inline void CopyShort(char* to, const char* from, size_t count) {
  struct Sixteen {
    char bytes[16];
  };
  if (count <= 16) {
    CopyUpTo16(to, from, count);
  } else if (count <= 32) {
    short_copy_internal::CopyEnds<Sixteen>(to, from, count);
  } else {
    std::memcpy(to, from, count);
  }
}

}  // namespace morax

#endif  // MORAX_CONVERSION_SHORT_COPY_H_
