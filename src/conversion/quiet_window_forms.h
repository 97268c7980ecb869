// The classification of a window of 64 input bytes into the masks that a count of quiet lines
// decides on (conversion/quiet_lines), in its three forms: a byte at a time (the reference
// every other form must agree with), 16 bytes at a time with SSE2, and 32 at a time with AVX2,
// for each kind of high bytes. Apart from the count so that each stays readable, and in a
// header because the count's loops must inline the wide forms to be worth having; only
// quiet_lines.cc includes it.
#ifndef MORAX_CONVERSION_QUIET_WINDOW_FORMS_H_
#define MORAX_CONVERSION_QUIET_WINDOW_FORMS_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "conversion/ansel.h"
#include "conversion/char_set.h"
#include "conversion/quiet_lines.h"
#include "conversion/text_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace morax::quiet_window_forms {

// The bytes are looked at 64 at a time, one bit for each in every mask, so that a window costs
// a few bit operations for all the lines that end in it, instead of a pass over its bytes.
inline constexpr size_t kWindowBytes = 64;

using WindowMasks = QuietWindowMasks;

// The wide forms are written out for each kind of high bytes (quiet_lines.h), so that a
// window costs no test of the character set.

// The ANSEL marks among marks that do not combine with the byte after them; a mark last in
// the window without the byte after it in view is one. (A caller may leave out of marks those
// it knows to combine.)
inline uint64_t FaultyMarks(const uint8_t* window, uint64_t marks, bool after_in_view) {
  uint64_t faulty = after_in_view ? 0 : marks & (uint64_t{1} << (kWindowBytes - 1));
  for (uint64_t rest = marks & ~faulty; rest != 0; rest &= rest - 1) {
    const auto at = static_cast<size_t>(std::countr_zero(rest));
    if (!AnselPairCombines(window[at], window[at + 1])) faulty |= uint64_t{1} << at;
  }
  return faulty;
}

inline bool IsLineEnd(uint8_t c) { return c == TextFile::kCr || c == TextFile::kLf; }

// The form every other one must agree with. A byte out of view is taken as 0, which is
// neither a line end nor a blank nor equal to one.
inline void ClassifyBytes(const uint8_t* p, QuietWindowView view, CharSet char_set,
                          uint8_t lowest_level, WindowMasks& masks) {
  const HighBytes high_bytes = HighBytesOf(char_set);
  const auto byte_at = [&](ptrdiff_t i) -> uint8_t {
    if (i < 0) return view.before ? p[i] : 0;
    if (i >= static_cast<ptrdiff_t>(kWindowBytes)) return view.after ? p[i] : 0;
    return p[i];
  };
  WindowMasks found;
  uint64_t marks = 0;
  for (size_t i = 0; i < kWindowBytes; ++i) {
    const auto at = static_cast<ptrdiff_t>(i);
    const uint8_t c = p[i];
    const uint8_t before = byte_at(at - 1);
    const uint64_t bit = uint64_t{1} << i;
    const bool end = IsLineEnd(c);
    const bool after_end = IsLineEnd(before);
    // An end byte the same as one of the two before it ends an empty line, which is read.
    const bool empty_line = end && (c == before || c == byte_at(at - 2));
    const bool starts_line = (!end && after_end) || empty_line;
    const bool deeper = c >= lowest_level && c <= '9' && byte_at(at + 1) == ' ';
    found.line_ends |= end && !after_end ? bit : 0;
    found.line_starts |= starts_line ? bit : 0;
    found.ats |= c == '@' ? bit : 0;
    found.opening_ats |= c == '@' && before == ' ' ? bit : 0;
    const bool control = c < ' ' && !end;
    const bool kept_out = c >= 0x80 && high_bytes == HighBytes::kStop;
    const bool begins_bytes = i == 0 && !view.before;
    found.stops |= control || kept_out || ((starts_line || begins_bytes) && !deeper) ? bit : 0;
    marks |= high_bytes == HighBytes::kMarks && c >= kAnselFirstMark ? bit : 0;
  }
  found.stops |= FaultyMarks(p, marks, view.after);
  masks = found;
}

#if defined(__SSE2__)
inline uint64_t Bits(__m128i lanes, size_t at) {
  return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(lanes))) << at;
}

template <HighBytes kHigh, bool kFirst, bool kLast>
[[gnu::always_inline]] inline void Classify16(const uint8_t* p, uint8_t lowest_level,
                                              WindowMasks& masks) {
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i cr = _mm_set1_epi8(static_cast<char>(TextFile::kCr));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(TextFile::kLf));
  const __m128i at = _mm_set1_epi8('@');
  const __m128i first_mark = _mm_set1_epi8(static_cast<char>(kAnselFirstMark));
  const __m128i last_control = _mm_set1_epi8(' ' - 1);
  const __m128i below_lowest = _mm_set1_epi8(static_cast<char>(lowest_level - 1));
  const __m128i highest = _mm_set1_epi8('9');
  WindowMasks found;
  uint64_t marks = 0;
  for (size_t i = 0; i < kWindowBytes; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const bool opens_bytes = kFirst && i == 0;
    // The bytes one and two places back and one on, zero where they are out of view.
    const __m128i before =
        opens_bytes ? _mm_slli_si128(bytes, 1)
                    : _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
    const __m128i two_before =
        opens_bytes ? _mm_slli_si128(bytes, 2)
                    : _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 2));
    const __m128i after =
        kLast && i + 16 == kWindowBytes
            ? _mm_srli_si128(bytes, 1)
            : _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
    const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf));
    const __m128i after_ends =
        _mm_or_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(before, lf));
    const __m128i empty_lines = _mm_and_si128(
        ends, _mm_or_si128(_mm_cmpeq_epi8(bytes, before), _mm_cmpeq_epi8(bytes, two_before)));
    const __m128i starts = _mm_or_si128(_mm_andnot_si128(ends, after_ends), empty_lines);
    __m128i checked_starts = starts;
    if (opens_bytes) checked_starts = _mm_or_si128(starts, _mm_cvtsi32_si128(0xFF));
    // As signed bytes the high ones are negative, below every digit.
    const __m128i deeper = _mm_and_si128(
        _mm_andnot_si128(_mm_cmpgt_epi8(bytes, highest), _mm_cmpgt_epi8(bytes, below_lowest)),
        _mm_cmpeq_epi8(after, space));
    // A byte is at most another where it is the lesser of the two.
    const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(bytes, last_control), bytes);
    __m128i stops =
        _mm_or_si128(_mm_andnot_si128(ends, controls), _mm_andnot_si128(deeper, checked_starts));
    if constexpr (kHigh == HighBytes::kStop) {
      stops = _mm_or_si128(stops, _mm_cmplt_epi8(bytes, _mm_setzero_si128()));
    }
    const __m128i ats = _mm_cmpeq_epi8(bytes, at);
    found.line_ends |= Bits(_mm_andnot_si128(after_ends, ends), i);
    found.line_starts |= Bits(starts, i);
    found.ats |= Bits(ats, i);
    found.opening_ats |= Bits(_mm_and_si128(ats, _mm_cmpeq_epi8(before, space)), i);
    found.stops |= Bits(stops, i);
    if constexpr (kHigh == HighBytes::kMarks) {
      marks |= Bits(_mm_cmpeq_epi8(_mm_max_epu8(bytes, first_mark), bytes), i);
    }
  }
  if constexpr (kHigh == HighBytes::kMarks) found.stops |= FaultyMarks(p, marks, !kLast);
  masks = found;
}
#endif

#if defined(__SSE2__) && defined(__GNUC__)
// The diaeresis and the ring, the marks of most marked letters in Swedish names and
// places, whose pairs with the letters after them the 32-byte form tells in its lanes (the
// others are looked up a mark at a time): whether a mark is one of them and the number of
// the group of four bits that tells its letters, by the mark's low half; for each letter
// from 0x40 to 0x7F, by its low half, the bit of its high half in each mark's group.
// Made from the table of pairs, so that they agree with it.
struct QuickMarkTables {
  std::array<uint8_t, 16> group_of_mark{};
  std::array<uint8_t, 16> letters_by_low_half{};
  std::array<uint8_t, 16> bit_of_high_half{};
};
inline constexpr uint8_t kQuickMarks[] = {0xE8, 0xEA};
static_assert(kQuickMarks[0] >> 4 == 0xE && kQuickMarks[1] >> 4 == 0xE &&
              (kQuickMarks[0] & 0x0F) != (kQuickMarks[1] & 0x0F));
// A mark's byte less this is its low half for a mark from 0xE0 to 0xEF, and has its high bit
// set, which a shuffle looks up as 0, for the marks from 0xF0.
inline constexpr uint8_t kQuickMarkShift = 0x70;
// Added with saturation, this takes the bytes from the blank on, and only those, to 0x80 and
// over.
inline constexpr uint8_t kControlShift = 0x80 - ' ';
static_assert(' ' - 1 + kControlShift < 0x80 && ' ' + kControlShift == 0x80);

inline QuickMarkTables MakeQuickMarkTables() {
  QuickMarkTables tables;
  for (int high_half = 4; high_half < 8; ++high_half) {
    tables.bit_of_high_half[high_half] = static_cast<uint8_t>(0x11 << (high_half - 4));
  }
  for (int group = 0; group < 2; ++group) {
    const uint8_t mark = kQuickMarks[group];
    tables.group_of_mark[mark & 0x0F] = static_cast<uint8_t>(0x0F << (4 * group));
    for (int letter = 0x40; letter < 0x80; ++letter) {
      if (!AnselPairCombines(mark, static_cast<uint8_t>(letter))) continue;
      tables.letters_by_low_half[letter & 0x0F] |=
          static_cast<uint8_t>(1 << (letter / 16 - 4 + 4 * group));
    }
  }
  return tables;
}

// The same as Classify16 in half the instructions, for processors that have them: the
// classification is most of what a count costs. A mask is taken from the top bit of each
// lane, so that a lane whose other bits are left as they fall serves where that bit is right.
[[gnu::target("avx2"), gnu::always_inline]] inline uint64_t Bits32(__m256i lanes, size_t at) {
  return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(lanes))) << at;
}

// One instruction on lanes and constant lanes that it reads from where they are kept. Left to
// itself the compiler loads the constants into registers once for a count, and as they are
// more than the registers, copies them to the stack on every call, about thirty instructions
// for a count that is mostly three windows; as an operand of the instruction that uses it, a
// constant costs nothing.
enum class LaneOp { kCmpEq, kCmpGt, kAnd, kOr, kSub, kSubsU8, kAddsU8 };

template <LaneOp kOp>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i WithLane(__m256i lanes,
                                                                    const __m256i& operand) {
  __m256i result;
  if constexpr (kOp == LaneOp::kCmpEq) {
    asm("vpcmpeqb %2, %1, %0" : "=x"(result) : "x"(lanes), "m"(operand));
  } else if constexpr (kOp == LaneOp::kCmpGt) {
    // Signed bytes: lanes greater than operand.
    asm("vpcmpgtb %2, %1, %0" : "=x"(result) : "x"(lanes), "m"(operand));
  } else if constexpr (kOp == LaneOp::kAnd) {
    asm("vpand %2, %1, %0" : "=x"(result) : "x"(lanes), "m"(operand));
  } else if constexpr (kOp == LaneOp::kOr) {
    asm("vpor %2, %1, %0" : "=x"(result) : "x"(lanes), "m"(operand));
  } else if constexpr (kOp == LaneOp::kSub) {
    asm("vpsubb %2, %1, %0" : "=x"(result) : "x"(lanes), "m"(operand));
  } else if constexpr (kOp == LaneOp::kSubsU8) {
    asm("vpsubusb %2, %1, %0" : "=x"(result) : "x"(lanes), "m"(operand));
  } else {
    asm("vpaddusb %2, %1, %0" : "=x"(result) : "x"(lanes), "m"(operand));
  }
  return result;
}

// The bytes Classify32 compares with, made once for the program and read from memory where
// they are used (mostly by WithLane): the compiler would otherwise make each constant again
// where it is used, three instructions a window.
struct Lanes32 {
  __m256i space, last_control, control_shift, at, below_marks, first_byte, line_end_table;
  __m256i low_half, quick_mark_shift, told_bit, group_of_mark, letters_by_low_half,
      bit_of_high_half, top_bits;
};

// The lanes that tell the digits of the levels deeper than the record's: their bytes less
// the lowest digit are at most the bias's complement to 0x7F, and plus the bias below 0x80.
struct LevelLanes32 {
  __m256i lowest_level, digit_bias;
};

[[gnu::target("avx2"), gnu::always_inline]] inline LevelLanes32 MakeLevelLanes32(
    uint8_t lowest_level) {
  return {_mm256_set1_epi8(static_cast<char>(lowest_level)),
          _mm256_set1_epi8(static_cast<char>(0x7F - ('9' - lowest_level)))};
}

// A line end is told by one look-up of the byte's low half and a compare: the table holds
// CR and LF at their own places and a high byte, which no byte it is looked up for equals
// (a high byte looks up 0), everywhere else.
inline std::array<uint8_t, 16> MakeLineEndTable() {
  std::array<uint8_t, 16> table;
  table.fill(0x80);
  table[TextFile::kCr] = TextFile::kCr;
  table[TextFile::kLf] = TextFile::kLf;
  return table;
}

// Made with no instruction of the processors that have the lanes, so that a program made for
// every processor can make them as it starts, and a count need not test whether it has.
inline void FillLanes(__m256i& lanes, const std::array<uint8_t, 16>& low_and_high) {
  std::memcpy(&lanes, low_and_high.data(), 16);
  std::memcpy(reinterpret_cast<uint8_t*>(&lanes) + 16, low_and_high.data(), 16);
}

inline void FillLanes(__m256i& lanes, uint8_t byte) {
  std::array<uint8_t, 16> bytes;
  bytes.fill(byte);
  FillLanes(lanes, bytes);
}

inline void MakeConstantLanes32(Lanes32& lanes) {
  const QuickMarkTables tables = MakeQuickMarkTables();
  FillLanes(lanes.space, ' ');
  FillLanes(lanes.last_control, ' ' - 1);
  FillLanes(lanes.control_shift, kControlShift);
  FillLanes(lanes.at, '@');
  FillLanes(lanes.below_marks, kAnselFirstMark - 0x80);
  std::array<uint8_t, 16> first_byte{};
  first_byte[0] = 0xFF;
  std::memset(&lanes.first_byte, 0, sizeof lanes.first_byte);
  std::memcpy(&lanes.first_byte, first_byte.data(), first_byte.size());
  FillLanes(lanes.line_end_table, MakeLineEndTable());
  FillLanes(lanes.low_half, 0x0F);
  FillLanes(lanes.quick_mark_shift, kQuickMarkShift);
  FillLanes(lanes.told_bit, 0x7F);
  FillLanes(lanes.group_of_mark, tables.group_of_mark);
  FillLanes(lanes.letters_by_low_half, tables.letters_by_low_half);
  FillLanes(lanes.bit_of_high_half, tables.bit_of_high_half);
  FillLanes(lanes.top_bits, 0x80);
}

// The marks among bytes not told in the lanes to combine with the bytes after them, in the
// top bit of each lane: a byte less the one below the marks (at least 0) has it where it is a
// mark, and a pair told has a bit in its look-ups, which added to 0x7F (at most 0xFF) sets it.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i UnsureMarks32(__m256i bytes,
                                                                        __m256i after,
                                                                        const Lanes32& lanes) {
  const __m256i marks = WithLane<LaneOp::kSubsU8>(bytes, lanes.below_marks);
  const __m256i high_halves =
      WithLane<LaneOp::kAnd>(_mm256_srli_epi16(after, 4), lanes.low_half);
  const __m256i letter_bits =
      _mm256_and_si256(_mm256_shuffle_epi8(lanes.letters_by_low_half, after),
                       _mm256_shuffle_epi8(lanes.bit_of_high_half, high_halves));
  const __m256i group = _mm256_shuffle_epi8(lanes.group_of_mark,
                                            WithLane<LaneOp::kSub>(bytes, lanes.quick_mark_shift));
  const __m256i told =
      WithLane<LaneOp::kAddsU8>(_mm256_and_si256(letter_bits, group), lanes.told_bit);
  return _mm256_andnot_si256(told, marks);
}

// Whether a lane has its top bit set: the flag of one test against the top bits where they
// are kept, where taking the bits out of the lanes costs a move and a test of them.
[[gnu::target("avx2"), gnu::always_inline]] inline bool AnyTopBit(__m256i lanes,
                                                                 const Lanes32& constants) {
  bool none;
  asm("vptest %2, %1" : "=@ccz"(none) : "x"(lanes), "m"(constants.top_bits));
  return !none;
}

// kFirst: the two bytes before p are out of view; kLast: the byte after the window is.
template <HighBytes kHigh, bool kFirst, bool kLast>
[[gnu::target("avx2"), gnu::always_inline]] inline void Classify32(const uint8_t* p,
                                                                   const Lanes32& lanes,
                                                                   const LevelLanes32& levels,
                                                                   WindowMasks& masks) {
  WindowMasks found;
  uint64_t passing_bytes = 0;
  __m256i unsure_marks[2];
  for (size_t i = 0; i < kWindowBytes; i += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const bool opens_bytes = kFirst && i == 0;
    // The bytes one and two places back and one on, zero where they are out of view: loaded
    // again where they are in the bytes, which costs less than moving them across lanes.
    __m256i before;
    __m256i two_before;
    if (opens_bytes) {
      const __m256i carry = _mm256_permute2x128_si256(bytes, bytes, 0x08);
      before = _mm256_alignr_epi8(bytes, carry, 15);
      two_before = _mm256_alignr_epi8(bytes, carry, 14);
    } else {
      before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 1));
      two_before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 2));
    }
    const __m256i after =
        kLast && i + 32 == kWindowBytes
            ? _mm256_alignr_epi8(_mm256_permute2x128_si256(bytes, bytes, 0x81), bytes, 1)
            : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
    const __m256i ends =
        _mm256_cmpeq_epi8(_mm256_shuffle_epi8(lanes.line_end_table, bytes), bytes);
    const __m256i after_ends =
        _mm256_cmpeq_epi8(_mm256_shuffle_epi8(lanes.line_end_table, before), before);
    const __m256i empty_lines = _mm256_and_si256(
        ends,
        _mm256_or_si256(_mm256_cmpeq_epi8(bytes, before), _mm256_cmpeq_epi8(bytes, two_before)));
    const __m256i starts = _mm256_or_si256(_mm256_andnot_si256(ends, after_ends), empty_lines);
    const __m256i checked_starts =
        opens_bytes ? WithLane<LaneOp::kOr>(starts, lanes.first_byte) : starts;
    const __m256i not_level = WithLane<LaneOp::kAddsU8>(
        WithLane<LaneOp::kSub>(bytes, levels.lowest_level), levels.digit_bias);
    const __m256i deeper =
        _mm256_andnot_si256(not_level, WithLane<LaneOp::kCmpEq>(after, lanes.space));
    // The bytes that are no control have the top bit of their lanes set: as signed bytes,
    // those above the last control, where high bytes stop a count (they are below it); else
    // those that an add that saturates takes from the blank on to the top half. The bytes
    // that stop a count are those that are neither that nor a line end, and the line starts
    // without a deeper level: the lanes hold the others, whose mask is complemented once for
    // the window, an instruction less in each half than taking the line ends out of the
    // controls there.
    __m256i not_controls;
    if constexpr (kHigh == HighBytes::kStop) {
      not_controls = WithLane<LaneOp::kCmpGt>(bytes, lanes.last_control);
    } else {
      not_controls = WithLane<LaneOp::kAddsU8>(bytes, lanes.control_shift);
    }
    const __m256i passing = _mm256_andnot_si256(_mm256_andnot_si256(deeper, checked_starts),
                                                _mm256_or_si256(not_controls, ends));
    const __m256i ats = WithLane<LaneOp::kCmpEq>(bytes, lanes.at);
    found.line_ends |= Bits32(_mm256_andnot_si256(after_ends, ends), i);
    found.line_starts |= Bits32(starts, i);
    found.ats |= Bits32(ats, i);
    const __m256i after_blank = WithLane<LaneOp::kCmpEq>(before, lanes.space);
    found.opening_ats |= Bits32(_mm256_and_si256(ats, after_blank), i);
    passing_bytes |= Bits32(passing, i);
    if constexpr (kHigh == HighBytes::kMarks) {
      unsure_marks[i / 32] = UnsureMarks32(bytes, after, lanes);
    }
  }
  found.stops = ~passing_bytes;
  // Unsure marks are rare: only where there are any are they taken out of the lanes.
  if constexpr (kHigh == HighBytes::kMarks) {
    if (AnyTopBit(_mm256_or_si256(unsure_marks[0], unsure_marks[1]), lanes)) [[unlikely]] {
      const uint64_t unsure = Bits32(unsure_marks[0], 0) | Bits32(unsure_marks[1], 32);
      found.stops |= FaultyMarks(p, unsure, !kLast);
    }
  }
  masks = found;
}
#endif

inline bool HasLanes(WindowLanes lanes) {
  switch (lanes) {
    case WindowLanes::kBytes:
      return true;
    case WindowLanes::k16:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case WindowLanes::k32:
#if defined(__SSE2__) && defined(__GNUC__)
      // The loop of the 32-byte form also counts and finds bits by the instructions made
      // for it, which every processor with AVX2 has.
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
             __builtin_cpu_supports("popcnt");
#else
      return false;
#endif
  }
  return false;
}

inline uint8_t LowestLevel(int16_t record_level) {
  return static_cast<uint8_t>('1' + record_level);
}

}  // namespace morax::quiet_window_forms

#endif  // MORAX_CONVERSION_QUIET_WINDOW_FORMS_H_
