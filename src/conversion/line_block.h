// The first 32 bytes of a line, sorted into the classes that reading the line and splitting it
// ask about: the bytes outside printable ASCII (the line end among them, and whatever a
// character set may change) and the blanks (which part the fields) come from one load of the
// bytes, so that a short printable line is found, judged and split from it (a longer one
// from the classes of two blocks). The control bytes and the @ signs, which only some lines
// need told, are classified on demand.
#ifndef MORAX_CONVERSION_LINE_BLOCK_H_
#define MORAX_CONVERSION_LINE_BLOCK_H_

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morax {

constexpr size_t kLineBlockBytes = 32;

// Bit i stands for byte i: of one block, or of two where a line runs on into the second.
struct LineBlock {
  uint64_t odd = 0;  // outside 0x20 to 0x7E
  uint64_t blanks = 0;
};

namespace line_block_internal {

#if defined(__SSE2__)
inline uint32_t Bits(__m128i low, __m128i high) {
  return static_cast<uint32_t>(_mm_movemask_epi8(low)) |
         static_cast<uint32_t>(_mm_movemask_epi8(high)) << 16;
}

inline __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Adding 0x60 moves 0x20..0x7E, and only those, to the signed bytes below -33, and
// 0x00..0x1F, and only those, to the signed bytes above 95.
inline __m128i Shifted(__m128i bytes) { return _mm_add_epi8(bytes, _mm_set1_epi8(0x60)); }

inline uint32_t Equal(const uint8_t* p, char c) {
  const __m128i lanes = _mm_set1_epi8(c);
  return Bits(_mm_cmpeq_epi8(Load(p), lanes), _mm_cmpeq_epi8(Load(p + 16), lanes));
}
#endif

}  // namespace line_block_internal

// The place of the lowest set bit of a block's bits. REQUIRES: bits != 0. On x86-64 the count
// is made in 64 bits: the library's count answers an int, which the compiler widens again
// after every count that goes on to index a line.
inline size_t FirstBit(uint64_t bits) {
#if defined(__x86_64__) && defined(__GNUC__)
  uint64_t place;
  // A processor without tzcnt runs it as bsf, which gives the same place where a bit is set.
  __asm__("tzcnt %1, %0" : "=r"(place) : "rm"(bits) : "cc");
  return place;
#else
  return static_cast<size_t>(std::countr_zero(bits));
#endif
}

// One more than the place of the highest set bit, in 64 bits as FirstBit counts.
// REQUIRES: bits != 0.
inline size_t BitWidth(uint64_t bits) {
#if defined(__x86_64__) && defined(__GNUC__)
  uint64_t top;
  __asm__("bsr %1, %0" : "=r"(top) : "rm"(bits) : "cc");
  return top + 1;
#else
  return static_cast<size_t>(std::bit_width(bits));
#endif
}

// REQUIRES: kLineBlockBytes bytes from p may be read.
inline LineBlock ClassifyLineBlock(const uint8_t* p) {
  LineBlock block;
#if defined(__SSE2__)
  using namespace line_block_internal;
  const __m128i low = Load(p);
  const __m128i high = Load(p + 16);
  const __m128i printable_below = _mm_set1_epi8(-33);
  block.odd = ~Bits(_mm_cmplt_epi8(Shifted(low), printable_below),
                    _mm_cmplt_epi8(Shifted(high), printable_below));
  const __m128i blank = _mm_set1_epi8(' ');
  block.blanks = Bits(_mm_cmpeq_epi8(low, blank), _mm_cmpeq_epi8(high, blank));
#else
  for (size_t i = 0; i < kLineBlockBytes; ++i) {
    const uint32_t bit = uint32_t{1} << i;
    if (p[i] < 0x20 || p[i] > 0x7E) block.odd |= bit;
    if (p[i] == ' ') block.blanks |= bit;
  }
#endif
  return block;
}

// The classes of two blocks, the one at p and the one after it, as one: a line whose first
// block is all printable is judged from both. REQUIRES: 2 * kLineBlockBytes bytes from p may
// be read.
inline LineBlock ClassifyTwoLineBlocks(const uint8_t* p, const LineBlock& first) {
  const LineBlock second = ClassifyLineBlock(p + kLineBlockBytes);
  return {first.odd | second.odd << kLineBlockBytes,
          first.blanks | second.blanks << kLineBlockBytes};
}

// A bit for each of the bytes 0x00 to 0x1F among the 32 at p.
// REQUIRES: kLineBlockBytes bytes from p may be read.
inline uint32_t ControlBytes(const uint8_t* p) {
#if defined(__SSE2__)
  using namespace line_block_internal;
  const __m128i control_above = _mm_set1_epi8(95);
  return Bits(_mm_cmpgt_epi8(Shifted(Load(p)), control_above),
              _mm_cmpgt_epi8(Shifted(Load(p + 16)), control_above));
#else
  uint32_t bits = 0;
  for (size_t i = 0; i < kLineBlockBytes; ++i) bits |= uint32_t{p[i] < 0x20} << i;
  return bits;
#endif
}

// A bit for each @ among the 32 bytes at p.
// REQUIRES: kLineBlockBytes bytes from p may be read.
inline uint32_t AtSigns(const uint8_t* p) {
#if defined(__SSE2__)
  return line_block_internal::Equal(p, '@');
#else
  uint32_t bits = 0;
  for (size_t i = 0; i < kLineBlockBytes; ++i) bits |= uint32_t{p[i] == '@'} << i;
  return bits;
#endif
}

}  // namespace morax

#endif  // MORAX_CONVERSION_LINE_BLOCK_H_
