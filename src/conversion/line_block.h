// The first 32 bytes of a line, sorted into the classes that reading the line and splitting it
// ask about: the control bytes (where the line end is), the bytes outside printable ASCII
// (which a character set may change), the blanks and the @ signs (which part the fields). One
// load of the bytes answers all four, so a short line is found, judged and split from it.
#ifndef MORAX_CONVERSION_LINE_BLOCK_H_
#define MORAX_CONVERSION_LINE_BLOCK_H_

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morax {

constexpr size_t kLineBlockBytes = 32;

// Bit i stands for byte i.
struct LineBlock {
  uint32_t controls = 0;  // 0x00 to 0x1F
  uint32_t odd = 0;       // outside 0x20 to 0x7E
  uint32_t blanks = 0;
  uint32_t ats = 0;
};

// REQUIRES: kLineBlockBytes bytes from p may be read.
inline LineBlock ClassifyLineBlock(const uint8_t* p) {
  LineBlock block;
#if defined(__SSE2__)
  const auto bits = [](__m128i low, __m128i high) {
    return static_cast<uint32_t>(_mm_movemask_epi8(low)) |
           static_cast<uint32_t>(_mm_movemask_epi8(high)) << 16;
  };
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  // Adding 0x60 moves 0x20..0x7E, and only those, to the signed bytes below -33, and
  // 0x00..0x1F, and only those, to the signed bytes above 95.
  const __m128i shift = _mm_set1_epi8(0x60);
  const __m128i low_shifted = _mm_add_epi8(low, shift);
  const __m128i high_shifted = _mm_add_epi8(high, shift);
  const __m128i printable_below = _mm_set1_epi8(-33);
  const __m128i control_above = _mm_set1_epi8(95);
  block.controls = bits(_mm_cmpgt_epi8(low_shifted, control_above),
                        _mm_cmpgt_epi8(high_shifted, control_above));
  block.odd = ~bits(_mm_cmplt_epi8(low_shifted, printable_below),
                    _mm_cmplt_epi8(high_shifted, printable_below));
  const __m128i blank = _mm_set1_epi8(' ');
  block.blanks = bits(_mm_cmpeq_epi8(low, blank), _mm_cmpeq_epi8(high, blank));
  const __m128i at = _mm_set1_epi8('@');
  block.ats = bits(_mm_cmpeq_epi8(low, at), _mm_cmpeq_epi8(high, at));
#else
  for (size_t i = 0; i < kLineBlockBytes; ++i) {
    const uint32_t bit = uint32_t{1} << i;
    if (p[i] < 0x20) block.controls |= bit;
    if (p[i] < 0x20 || p[i] > 0x7E) block.odd |= bit;
    if (p[i] == ' ') block.blanks |= bit;
    if (p[i] == '@') block.ats |= bit;
  }
#endif
  return block;
}

}  // namespace morax

#endif  // MORAX_CONVERSION_LINE_BLOCK_H_
