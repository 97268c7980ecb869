#include "conversion/quiet_lines.h"

#include <algorithm>
#include <bit>

#include "conversion/ansel.h"
#include "conversion/text_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morax {

namespace {

#if defined(__SSE2__)
// The bytes are looked at 64 at a time, one bit for each in every mask, so that a line costs
// a few bit operations and hardly a branch instead of a pass over its bytes.
constexpr size_t kWindowBytes = 64;
// A longer line is read: it may be cut.
constexpr size_t kLongestLine = 200;

struct WindowMasks {
  uint64_t ends = 0;   // CR and LF
  uint64_t ats = 0;
  uint64_t stops = 0;  // bytes that a line must not hold to be counted
};

uint64_t Bits(__m128i lanes, size_t at) {
  return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(lanes))) << at;
}

// The ANSEL marks among marks that do not combine with the byte after them. Two marks in a
// row count as such a mark (the first takes the second, and no pair ends in a mark); so does
// a mark at the window's end, whose partner is not in view.
uint64_t FaultyMarks(const uint8_t* window, uint64_t marks) {
  uint64_t faulty = (marks & (marks >> 1)) | (marks & (uint64_t{1} << (kWindowBytes - 1)));
  for (uint64_t rest = marks & ~faulty; rest != 0; rest &= rest - 1) {
    const auto at = static_cast<size_t>(std::countr_zero(rest));
    if (!AnselPairCombines(window[at], window[at + 1])) faulty |= uint64_t{1} << at;
  }
  return faulty;
}

void ClassifyWindow(const uint8_t* p, CharSet char_set, WindowMasks& masks) {
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i cr = _mm_set1_epi8(static_cast<char>(TextFile::kCr));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(TextFile::kLf));
  const __m128i at = _mm_set1_epi8('@');
  const __m128i below_marks = _mm_set1_epi8(static_cast<char>(kAnselFirstMark - 1));
  const bool ansel = char_set == CharSet::kAnsel;
  // UTF-8 and Windows-1252 lines with a high byte may lose characters: they are read.
  const bool high_stops = ConvertsLines(char_set) && !ansel;
  uint64_t marks = 0;
  for (size_t i = 0; i < kWindowBytes; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf));
    // As signed bytes the high ones are negative: below 0x20, and above 0xDF only the marks.
    const __m128i high = _mm_cmplt_epi8(bytes, _mm_setzero_si128());
    __m128i stops = _mm_andnot_si128(_mm_or_si128(ends, high), _mm_cmplt_epi8(bytes, space));
    if (high_stops) stops = _mm_or_si128(stops, high);
    masks.ends |= Bits(ends, i);
    masks.stops |= Bits(stops, i);
    masks.ats |= Bits(_mm_cmpeq_epi8(bytes, at), i);
    if (ansel) marks |= Bits(_mm_and_si128(_mm_cmpgt_epi8(bytes, below_marks), high), i);
  }
  if (marks != 0) masks.stops |= FaultyMarks(p, marks);
}
#endif

}  // namespace

QuietLines CountQuietLines(std::string_view bytes, int16_t record_level, CharSet char_set,
                           int64_t progress_at) {
  QuietLines counted;
#if defined(__SSE2__)
  // A deeper level of one digit: a record on level 9 or more is left to the line-wise skip.
  if (record_level < 0 || record_level >= 9) return counted;
  const auto lowest_level = static_cast<uint8_t>('1' + record_level);
  const auto deeper_levels = static_cast<uint8_t>('9' - lowest_level);
  const auto* const data = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  // The windows follow each other, each looked at once; a line that goes on past a window
  // carries what was found of it there.
  size_t line_start = 0;
  bool carried_stop = false;
  size_t carried_last_at = 0;  // the last @ of the line so far, 0 for none
  for (size_t base = 0; size - base >= kWindowBytes; base += kWindowBytes) {
    WindowMasks masks;
    ClassifyWindow(data + base, char_set, masks);
    const auto from_line_start = [&] {
      return line_start <= base ? ~uint64_t{0} : ~uint64_t{0} << (line_start - base);
    };
    for (uint64_t ends = masks.ends & from_line_start(); ends != 0;) {
      const auto end_bit = static_cast<size_t>(std::countr_zero(ends));
      const size_t line_end = base + end_bit;
      // The partner byte of the line end must be in the bytes to be told.
      if (line_end + 1 >= size) return counted;
      const uint64_t part = ((uint64_t{1} << end_bit) - 1) & from_line_start();
      const bool deeper = static_cast<uint8_t>(data[line_start] - lowest_level) <=
                              deeper_levels &&
                          data[line_start + 1] == ' ';
      // An @ opens an identifier only right after a blank, and only the last one can be left
      // without its closing @: the line is quiet unless its last @ follows a blank. Without
      // an @ the level blank stands in, which follows the level digit (an @ before it is no
      // level, and the byte before the line is not looked at).
      const uint64_t ats = masks.ats & part;
      const size_t last_at =
          std::max(ats != 0 ? base + 63 - std::countl_zero(ats) : carried_last_at, line_start + 1);
      const bool unclosed = data[last_at - 1] == ' ';
      const bool stop = carried_stop || (masks.stops & part) != 0;
      // One branch for all of it: most lines pass.
      if (!deeper | stop | unclosed | (line_end - line_start > kLongestLine)) return counted;
      const uint8_t partner = data[line_end] ^ (TextFile::kCr ^ TextFile::kLf);
      line_start = line_end + 1 + (data[line_end + 1] == partner);
      carried_stop = false;
      carried_last_at = 0;
      ++counted.lines;
      counted.bytes = line_start;
      if (static_cast<int64_t>(counted.bytes) >= progress_at) return counted;
      ends = line_start - base >= kWindowBytes ? 0 : ends & from_line_start();
    }
    if (line_start < base + kWindowBytes) {
      const uint64_t part = from_line_start();
      carried_stop |= (masks.stops & part) != 0;
      if (const uint64_t ats = masks.ats & part; ats != 0) {
        carried_last_at = base + 63 - std::countl_zero(ats);
      }
    }
  }
#else
  (void)bytes;
  (void)record_level;
  (void)char_set;
  (void)progress_at;
#endif
  return counted;
}

}  // namespace morax
