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
// The bytes are looked at 64 at a time, one bit for each in every mask, so that a window costs
// a few bit operations for all the lines that end in it, instead of a pass over its bytes.
constexpr size_t kWindowBytes = 64;
// A longer line is read: it may be cut.
constexpr size_t kLongestLine = 200;

struct WindowMasks {
  uint64_t ends = 0;   // CR and LF
  uint64_t crs = 0;
  uint64_t ats = 0;
  uint64_t blanks = 0;
  uint64_t levels = 0;  // the digits of the levels deeper than the record's
  uint64_t stops = 0;   // bytes that a line must not hold to be counted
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

void ClassifyWindow(const uint8_t* p, CharSet char_set, uint8_t lowest_level,
                    WindowMasks& masks) {
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i cr = _mm_set1_epi8(static_cast<char>(TextFile::kCr));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(TextFile::kLf));
  const __m128i at = _mm_set1_epi8('@');
  const __m128i below_marks = _mm_set1_epi8(static_cast<char>(kAnselFirstMark - 1));
  const __m128i lowest = _mm_set1_epi8(static_cast<char>(lowest_level));
  const __m128i highest = _mm_set1_epi8('9');
  const bool ansel = char_set == CharSet::kAnsel;
  // UTF-8 and Windows-1252 lines with a high byte may lose characters: they are read.
  const bool high_stops = ConvertsLines(char_set) && !ansel;
  uint64_t marks = 0;
  for (size_t i = 0; i < kWindowBytes; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i crs = _mm_cmpeq_epi8(bytes, cr);
    const __m128i ends = _mm_or_si128(crs, _mm_cmpeq_epi8(bytes, lf));
    // As signed bytes the high ones are negative: below 0x20, and above 0xDF only the marks.
    const __m128i high = _mm_cmplt_epi8(bytes, _mm_setzero_si128());
    __m128i stops = _mm_andnot_si128(_mm_or_si128(ends, high), _mm_cmplt_epi8(bytes, space));
    if (high_stops) stops = _mm_or_si128(stops, high);
    // The high bytes are negative, below every digit.
    const __m128i levels = _mm_cmpeq_epi8(
        _mm_or_si128(_mm_cmplt_epi8(bytes, lowest), _mm_cmpgt_epi8(bytes, highest)),
        _mm_setzero_si128());
    masks.ends |= Bits(ends, i);
    masks.crs |= Bits(crs, i);
    masks.stops |= Bits(stops, i);
    masks.ats |= Bits(_mm_cmpeq_epi8(bytes, at), i);
    masks.blanks |= Bits(_mm_cmpeq_epi8(bytes, space), i);
    masks.levels |= Bits(levels, i);
    if (ansel) marks |= Bits(_mm_and_si128(_mm_cmpgt_epi8(bytes, below_marks), high), i);
  }
  if (marks != 0) masks.stops |= FaultyMarks(p, marks);
}

// What a count carries from window to window: where the line being looked at began and what
// was found of it in the windows before.
struct WindowScan {
  const uint8_t* data;
  size_t size;
  uint8_t lowest_level;
  int64_t progress_at;
  QuietLines& counted;
  size_t line_start = 0;
  bool carried_stop = false;
  size_t carried_last_at = 0;  // the last @ of the line so far, 0 for none
};

// Whether the line begins with a deeper level's digit and a blank.
bool BeginsDeeper(const WindowScan& scan, size_t line_start) {
  return static_cast<uint8_t>(scan.data[line_start] - scan.lowest_level) <=
             static_cast<uint8_t>('9' - scan.lowest_level) &&
         scan.data[line_start + 1] == ' ';
}

uint64_t FromLineStart(const WindowScan& scan, size_t base) {
  return scan.line_start <= base ? ~uint64_t{0} : ~uint64_t{0} << (scan.line_start - base);
}

// The rest of a line that goes on past the window.
void CarryLineOn(WindowScan& scan, size_t base, const WindowMasks& masks) {
  if (scan.line_start >= base + kWindowBytes) return;
  const uint64_t part = FromLineStart(scan, base);
  scan.carried_stop |= (masks.stops & part) != 0;
  if (const uint64_t ats = masks.ats & part; ats != 0) {
    scan.carried_last_at = base + 63 - std::countl_zero(ats);
  }
}

// Counts the window's lines one at a time; false where the count ends.
bool PassLineByLine(WindowScan& scan, size_t base, const WindowMasks& masks) {
  const uint8_t* const data = scan.data;
  for (uint64_t ends = masks.ends & FromLineStart(scan, base); ends != 0;) {
    const auto end_bit = static_cast<size_t>(std::countr_zero(ends));
    const size_t line_end = base + end_bit;
    const size_t line_start = scan.line_start;
    // The partner byte of the line end must be in the bytes to be told.
    if (line_end + 1 >= scan.size) return false;
    const uint64_t part = ((uint64_t{1} << end_bit) - 1) & FromLineStart(scan, base);
    const bool deeper = BeginsDeeper(scan, line_start);
    // An @ opens an identifier only right after a blank, and only the last one can be left
    // without its closing @: the line is quiet unless its last @ follows a blank. Without
    // an @ the level blank stands in, which follows the level digit (an @ before it is no
    // level, and the byte before the line is not looked at).
    const uint64_t ats = masks.ats & part;
    const size_t last_at = std::max(
        ats != 0 ? base + 63 - std::countl_zero(ats) : scan.carried_last_at, line_start + 1);
    const bool unclosed = data[last_at - 1] == ' ';
    const bool stop = scan.carried_stop || (masks.stops & part) != 0;
    // One branch for all of it: most lines pass.
    if (!deeper | stop | unclosed | (line_end - line_start > kLongestLine)) return false;
    const uint8_t partner = data[line_end] ^ (TextFile::kCr ^ TextFile::kLf);
    scan.line_start = line_end + 1 + (data[line_end + 1] == partner);
    scan.carried_stop = false;
    scan.carried_last_at = 0;
    ++scan.counted.lines;
    scan.counted.bytes = scan.line_start;
    if (static_cast<int64_t>(scan.counted.bytes) >= scan.progress_at) return false;
    ends = scan.line_start - base >= kWindowBytes ? 0 : ends & FromLineStart(scan, base);
  }
  CarryLineOn(scan, base, masks);
  return true;
}

// std::popcount is a library call where the processor's count instruction is not assumed.
int32_t CountBits(uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555;
  bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<int32_t>((bits * 0x0101010101010101) >> 56);
}

enum class WindowCount { kGoesOn, kEnds, kLineByLine };

// Counts the lines that end in the window all at once, with bit operations on its masks,
// where it can tell the same lines, bytes and carried state that counting them one at a time
// gives: up to the first line that begins with no deeper level, where the count ends, or
// through the whole window. Where it cannot tell, the window is left to the line-wise count.
WindowCount CountWholeWindow(WindowScan& scan, size_t base, const WindowMasks& masks) {
  const uint8_t* const data = scan.data;
  // The byte after the window tells the partner of a line end.
  if (scan.size - base <= kWindowBytes || scan.carried_stop) return WindowCount::kLineByLine;
  // A line begun before the window may have been carried by the line-wise count, which
  // looks at its start only where it ends.
  const bool carried_line = scan.line_start < base;
  if (carried_line && !BeginsDeeper(scan, scan.line_start)) return WindowCount::kEnds;
  uint64_t part = FromLineStart(scan, base);
  const uint64_t all_ends = masks.ends & part;
  const uint64_t run_ends = all_ends & ~(all_ends >> 1);
  const uint64_t starts = (run_ends << 1) | (carried_line ? 0 : part & ~(part << 1));
  // Each line begins with a deeper level's digit and a blank; the first that does not ends
  // the count (a blank in the next window is looked at there, where the line is carried).
  const uint64_t shallow = (starts & ~masks.levels) | (((starts << 1) & ~masks.blanks) >> 1);
  const uint64_t ending_start = shallow & (~shallow + 1);
  if (ending_start != 0) part &= ending_start - 1;
  if ((masks.stops & part) != 0) return WindowCount::kLineByLine;
  // A line end and its partner byte are a CR and an LF; any other run of line ends holds an
  // empty line, which is read.
  const uint64_t ends = all_ends & part;
  const uint64_t lfs = masks.ends & ~masks.crs;
  const uint64_t pairs = ends & (ends >> 1);
  if ((pairs & (pairs >> 1)) != 0 || (masks.crs & (masks.crs >> 1) & pairs) != 0 ||
      (lfs & (lfs >> 1) & pairs) != 0) {
    return WindowCount::kLineByLine;
  }
  const uint64_t line_ends = ends & ~(pairs << 1);
  // The last @ of a line must not follow a blank: from each @ after a blank, the carry runs
  // up to the next @ or line end, and must not land on a line end.
  const uint64_t ats = masks.ats & part;
  const uint64_t blank_before = (masks.blanks << 1) | (base > 0 && data[base - 1] == ' ');
  const uint64_t events = ats | line_ends;
  const uint64_t landed = (~events + ((ats & blank_before) << 1)) & events;
  const bool carried_open = scan.carried_last_at != 0 && data[scan.carried_last_at - 1] == ' ';
  if ((landed & line_ends) != 0 || (carried_open && (events & (~events + 1) & line_ends) != 0)) {
    return WindowCount::kLineByLine;
  }
  if (line_ends == 0) {
    if (ending_start != 0) return WindowCount::kEnds;
    CarryLineOn(scan, base, masks);
    return WindowCount::kGoesOn;
  }
  const size_t first_end = base + static_cast<size_t>(std::countr_zero(line_ends));
  if (first_end - scan.line_start > kLongestLine) return WindowCount::kLineByLine;
  size_t next_start = base + static_cast<size_t>(std::countr_zero(ending_start));
  if (ending_start == 0) {
    const auto last_bit = static_cast<size_t>(63 - std::countl_zero(ends));
    next_start = base + last_bit + 1;
    if ((line_ends >> last_bit) != 0) {
      const uint8_t partner = data[base + last_bit] ^ (TextFile::kCr ^ TextFile::kLf);
      next_start += data[next_start] == partner;
    }
  }
  if (static_cast<int64_t>(next_start) >= scan.progress_at) return WindowCount::kLineByLine;
  scan.line_start = next_start;
  scan.carried_last_at = 0;
  scan.counted.lines += CountBits(line_ends);
  scan.counted.bytes = next_start;
  if (ending_start != 0) return WindowCount::kEnds;
  CarryLineOn(scan, base, masks);
  return WindowCount::kGoesOn;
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
  const auto* const data = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  WindowScan scan{data, size, lowest_level, progress_at, counted};
  for (size_t base = 0; size - base >= kWindowBytes; base += kWindowBytes) {
    WindowMasks masks;
    ClassifyWindow(data + base, char_set, lowest_level, masks);
    const WindowCount whole = CountWholeWindow(scan, base, masks);
    if (whole == WindowCount::kEnds) break;
    if (whole == WindowCount::kLineByLine && !PassLineByLine(scan, base, masks)) break;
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
