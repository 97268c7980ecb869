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
#include <immintrin.h>
#endif

namespace morax {

constexpr size_t kLineBlockBytes = 32;

// Bit i stands for byte i: of one block, or of two where a line runs on into the second.
struct LineBlock {
  uint64_t odd = 0;  // outside 0x20 to 0x7E
  uint64_t blanks = 0;
};

namespace line_block_internal {

// Adding kShift moves 0x20..0x7E, and only those, to the signed bytes below -33 (not above
// kOddAbove), and 0x00..0x1F, and only those, to the signed bytes above kControlAbove.
constexpr char kShift = 0x60;
constexpr char kOddAbove = -34;
constexpr char kControlAbove = 95;

#if defined(__SSE2__)
inline uint32_t Bits(__m128i low, __m128i high) {
  return static_cast<uint32_t>(_mm_movemask_epi8(low)) |
         static_cast<uint32_t>(_mm_movemask_epi8(high)) << 16;
}

inline __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline __m128i Shifted(__m128i bytes) { return _mm_add_epi8(bytes, _mm_set1_epi8(kShift)); }

inline uint32_t Equal(const uint8_t* p, char c) {
  const __m128i lanes = _mm_set1_epi8(c);
  return Bits(_mm_cmpeq_epi8(Load(p), lanes), _mm_cmpeq_epi8(Load(p + 16), lanes));
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The bytes the 32-byte lanes add and compare with, read where they are kept.
struct Lanes32 {
  using Lane = uint8_t[kLineBlockBytes];
  alignas(kLineBlockBytes) Lane shift, odd_above, control_above, blank, at;
};

constexpr Lanes32 MakeLanes32() {
  Lanes32 lanes{};
  for (size_t i = 0; i < kLineBlockBytes; ++i) {
    lanes.shift[i] = kShift;
    lanes.odd_above[i] = static_cast<uint8_t>(kOddAbove);
    lanes.control_above[i] = kControlAbove;
    lanes.blank[i] = ' ';
    lanes.at[i] = '@';
  }
  return lanes;
}

inline constexpr Lanes32 kLanes32 = MakeLanes32();

// The block at p as the operand of an instruction that reads it whole.
inline const uint8_t (&Block(const uint8_t* p))[kLineBlockBytes] {
  return *reinterpret_cast<const uint8_t(*)[kLineBlockBytes]>(p);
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
  const __m128i printable_below = _mm_set1_epi8(kOddAbove + 1);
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

// A bit for each of the bytes 0x00 to 0x1F among the 32 at p.
// REQUIRES: kLineBlockBytes bytes from p may be read.
inline uint32_t ControlBytes(const uint8_t* p) {
#if defined(__SSE2__)
  using namespace line_block_internal;
  const __m128i control_above = _mm_set1_epi8(kControlAbove);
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

// The ways of making the classes, which the reader's paths are made for: LineLanes16 by the
// 16-byte lanes that every x86-64 processor has (a byte at a time elsewhere), as the functions
// above; LineLanes32 by the 32-byte lanes of processors with AVX2, in a third of the
// instructions, the same classes.
struct LineLanes16 {
  static LineBlock Classify(const uint8_t* p) { return ClassifyLineBlock(p); }
  static uint32_t Controls(const uint8_t* p) { return ControlBytes(p); }
  static uint32_t Ats(const uint8_t* p) { return AtSigns(p); }
};

#if defined(__x86_64__) && defined(__GNUC__)
// The instructions are written out, so that code made for every processor can hold them
// inline: a function made for AVX2 instead cannot be inlined into it, and one that holds the
// whole read realigns its stack and saves six registers for the lanes' spills. Each leaves
// the upper lanes clear, as the code around it, which knows nothing of them, must find them.
// REQUIRES: the processor has AVX2 (ProcessorHasLanes(WindowLanes::k32)); the caller is
// made for every processor, not for AVX, whose upper lanes it would clear.
struct LineLanes32 {
  static LineBlock Classify(const uint8_t* p) {
    using namespace line_block_internal;
    LineBlock block;
    __m128i bytes;
    __m128i lanes;
    asm("vmovdqu %[p], %t[bytes]\n\t"
        "vpaddb %[shift], %t[bytes], %t[lanes]\n\t"
        "vpcmpgtb %[odd_above], %t[lanes], %t[lanes]\n\t"
        "vpmovmskb %t[lanes], %[odd]\n\t"
        "vpcmpeqb %[blank], %t[bytes], %t[bytes]\n\t"
        "vpmovmskb %t[bytes], %[blanks]\n\t"
        "vzeroupper"
        : [odd] "=r"(block.odd), [blanks] "=r"(block.blanks), [bytes] "=&x"(bytes),
          [lanes] "=&x"(lanes)
        : [p] "m"(Block(p)), [shift] "m"(kLanes32.shift), [odd_above] "m"(kLanes32.odd_above),
          [blank] "m"(kLanes32.blank));
    return block;
  }
  static uint32_t Controls(const uint8_t* p) {
    using namespace line_block_internal;
    uint32_t controls;
    __m128i lanes;
    asm("vmovdqu %[p], %t[lanes]\n\t"
        "vpaddb %[shift], %t[lanes], %t[lanes]\n\t"
        "vpcmpgtb %[control_above], %t[lanes], %t[lanes]\n\t"
        "vpmovmskb %t[lanes], %[controls]\n\t"
        "vzeroupper"
        : [controls] "=r"(controls), [lanes] "=&x"(lanes)
        : [p] "m"(Block(p)), [shift] "m"(kLanes32.shift),
          [control_above] "m"(kLanes32.control_above));
    return controls;
  }
  static uint32_t Ats(const uint8_t* p) {
    using namespace line_block_internal;
    uint32_t ats;
    __m128i lanes;
    asm("vmovdqu %[p], %t[lanes]\n\t"
        "vpcmpeqb %[at], %t[lanes], %t[lanes]\n\t"
        "vpmovmskb %t[lanes], %[ats]\n\t"
        "vzeroupper"
        : [ats] "=r"(ats), [lanes] "=&x"(lanes)
        : [p] "m"(Block(p)), [at] "m"(kLanes32.at));
    return ats;
  }
};
#else
// Elsewhere there are no wider lanes than the 16-byte ones.
struct LineLanes32 : LineLanes16 {};
#endif

// The classes of two blocks, the one at p and the one after it, as one: a line whose first
// block is all printable is judged from both. REQUIRES: 2 * kLineBlockBytes bytes from p may
// be read.
template <typename Lanes = LineLanes16>
inline LineBlock ClassifyTwoLineBlocks(const uint8_t* p, const LineBlock& first) {
  const LineBlock second = Lanes::Classify(p + kLineBlockBytes);
  return {first.odd | second.odd << kLineBlockBytes,
          first.blanks | second.blanks << kLineBlockBytes};
}

}  // namespace morax

#endif  // MORAX_CONVERSION_LINE_BLOCK_H_
